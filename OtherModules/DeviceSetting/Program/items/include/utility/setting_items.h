// The print position adjustments as setting items: each item builds its
// apply and query commands from an edit field's text, sends them over the
// adjustment port, reads the printer's value back as text, and keeps that
// text for the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::utility {

// The byte channel the items talk through (the adjustment port's `Write`
// and `Read`): each call moves exactly the bytes given or fails.
class ItemPort {
 public:
  virtual ~ItemPort() = default;
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  virtual bool Read(std::span<std::uint8_t> buffer) = 0;
};

// An edit field as the items see it; text is UTF-8.
class EditControl {
 public:
  virtual ~EditControl() = default;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual bool enabled() const = 0;
};

// A plain field: for the terminal mode and for tests.
class TextField : public EditControl {
 public:
  explicit TextField(std::string text = {}, bool enabled = true) : text_(std::move(text)), enabled_(enabled) {}
  std::string text() const override { return text_; }
  void setText(const std::string& text) override { text_ = text; }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

 private:
  std::string text_;
  bool enabled_;
};

class ISettingItem {
 public:
  virtual ~ISettingItem() = default;
  virtual bool Apply(ItemPort* port) = 0;
  virtual bool Query(ItemPort* port) = 0;
  virtual bool WriteApplyCommand(std::ostream& file) = 0;
  virtual bool SaveValue(const std::filesystem::path& iniFile) = 0;
  virtual bool LoadValue(const std::filesystem::path& iniFile) = 0;
  virtual bool IsSettled() const = 0;
  virtual std::size_t ApplySize() const = 0;
  virtual void ShowValue() = 0;
  // The diagnostic text, in the ANSI code page `codePage`.
  virtual bool DumpItem(std::ostream& file, unsigned codePage) const = 0;
};

// An item whose value is shown in an edit field.
class CEditItem : public ISettingItem {
 public:
  bool Apply(ItemPort* port) override;
  bool WriteApplyCommand(std::ostream& file) override;
  bool SaveValue(const std::filesystem::path& iniFile) override;
  bool LoadValue(const std::filesystem::path& iniFile) override;
  // Disabled, or the value read back is the value sent. (Comparing the texts
  // would call "12" and "12.0" different and miss a value the printer
  // clamped, so the wire values are compared.)
  bool IsSettled() const override;
  std::size_t ApplySize() const override { return applyCommand_.size(); }
  void ShowValue() override;
  bool DumpItem(std::ostream& file, unsigned codePage) const override;
  std::string DumpText() const;

  const std::string& name() const { return name_; }
  const std::string& CurrentParam() const { return currentParam_; }
  const std::string& InputParam() const { return inputParam_; }
  const std::string& SetString() const { return setString_; }
  const std::vector<std::uint8_t>& applyCommand() const { return applyCommand_; }
  const std::vector<std::uint8_t>& queryCommand() const { return queryCommand_; }
  // The value the apply command carries and the one last read back.
  std::optional<int> sentValue() const { return sent_; }
  std::optional<int> readValue() const { return read_; }

 protected:
  CEditItem(EditControl* control, std::string name) : control_(control), name_(std::move(name)) {}
  bool controlEnabled() const { return control_ && control_->enabled(); }
  void setRead(int value, std::string text);

  EditControl* control_;
  std::string currentParam_;
  std::string inputParam_;
  std::string setString_;
  std::vector<std::uint8_t> queryCommand_;
  std::vector<std::uint8_t> applyCommand_;
  std::string name_;
  std::optional<int> sent_;
  std::optional<int> read_;
};

// The unit and separator the adjustment texts are shown in.
struct AdjustmentUnit {
  int resolution = 203;  // dots per inch
  bool inches = false;
  char separator = '.';
};

// A signed dot value with a clamp: the width and length adjustments.
class CAdjustmentEdit : public CEditItem {
 public:
  bool Query(ItemPort* port) override;
  virtual std::int16_t ClampDots(std::int16_t dots) const = 0;

 protected:
  CAdjustmentEdit(EditControl* control, std::string name, std::uint8_t id, AdjustmentUnit unit);
  void build();  // the apply command from the field's text; called by the leaf's constructor

  AdjustmentUnit unit_;
  std::uint8_t id_;
};

class CItemAdWidthEdit : public CAdjustmentEdit {
 public:
  CItemAdWidthEdit(EditControl* control, AdjustmentUnit unit);
  std::int16_t ClampDots(std::int16_t dots) const override;
};

class CItemAdLengthEdit : public CAdjustmentEdit {
 public:
  CItemAdLengthEdit(EditControl* control, AdjustmentUnit unit);
  std::int16_t ClampDots(std::int16_t dots) const override;
};

// The tear-off adjustment in tenths of a millimetre, one signed byte.
class CItemAdTearEdit : public CEditItem {
 public:
  CItemAdTearEdit(EditControl* control, AdjustmentUnit unit);
  bool Query(ItemPort* port) override;

 private:
  AdjustmentUnit unit_;
};

// Dots as the wire text: sign and four digits ("+0012", "-0832").
std::string dotsText(int dots);
// The width or length dots for an entered text.
int adjustmentDots(const std::string& text, const AdjustmentUnit& unit);
// The tear-off value (0.1 mm) for an entered text, before its low 8 bits
// are taken.
int tearTenths(const std::string& text, const AdjustmentUnit& unit);

}  // namespace tessel::utility
