// The paper size tool's dialogs in Qt: views over PaperSession and the
// edit and advanced forms. A view only maps its widgets to those calls;
// every rule lives in the session and the forms.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPixmap>

#include <filesystem>
#include <functional>
#include <optional>

#include "qtui/dialog_template.h"
#include "sizetool/advanced_form.h"
#include "sizetool/edit_form.h"
#include "sizetool/paper_session.h"
#include "sizetool/startup.h"

class QLineEdit;
class QLabel;

namespace tessel::sizetool::views {

// The controls each dialog template must have: false when the resource
// library lacks one, naming it in `missing`.
bool templatesComplete(const Resources& resources, std::string* missing = nullptr);

// The dialogs' pictures with their top-left colour transparent, by id.
class Pictures {
 public:
  explicit Pictures(const Resources& resources) : resources_(resources) {}
  const QPixmap& get(int id);

 private:
  const Resources& resources_;
  QHash<int, QPixmap> cache_;
};

class CAdvanceDlg : public QDialog {
  Q_OBJECT
 public:
  CAdvanceDlg(const Startup& startup, PaperSession& session, QWidget* parent);
  AdvancedForm& form() { return form_; }
  const qtui::ControlMap& controls() const { return controls_; }
  QLineEdit* field(AdvancedField f) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onTyped(AdvancedField f, const QString& text);
  void showValue(AdvancedField f);

  PaperSession& session_;
  AdvancedForm form_;
  qtui::ControlMap controls_;
  Pictures pictures_;
  bool placed_ = false;
};

class CNewLabelDlg : public QDialog {
  Q_OBJECT
 public:
  // Results of exec(): kResultAdded, kResultOverwritten or kResultCancel.
  static constexpr int kResultCancel = 2;

  CNewLabelDlg(const Startup& startup, PaperSession& session, const EditStart& start, bool editMode,
               QWidget* parent);
  PaperEditForm& form() { return form_; }
  const qtui::ControlMap& controls() const { return controls_; }
  QLineEdit* field(EditField f) const;
  QLineEdit* nameField() const;
  // Runs the advanced dialog; tests drive it here instead of by exec().
  std::function<int(CAdvanceDlg&)> runAdvanced = [](CAdvanceDlg& d) { return d.exec(); };

  void reject() override { done(kResultCancel); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyType();
  void onTyped(EditField f, const QString& text);
  void onName(const QString& text);
  void showValue(EditField f);
  void onAdd();
  void onOverwrite();

  const Startup& startup_;
  PaperSession& session_;
  PaperEditForm form_;
  qtui::ControlMap controls_;
  Pictures pictures_;
  bool placed_ = false;
};

// Registering the selected paper in the printer (template 145).
class CRegPaperDlg : public QDialog {
  Q_OBJECT
 public:
  CRegPaperDlg(const Startup& startup, PaperSession& session, std::filesystem::path dataFile,
               const QString& paperName, QWidget* parent);
  const qtui::ControlMap& controls() const { return controls_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const Startup& startup_;
  PaperSession& session_;
  std::filesystem::path dataFile_;
  qtui::ControlMap controls_;
  bool placed_ = false;
};

class CRadediroDlg : public QDialog {
  Q_OBJECT
 public:
  CRadediroDlg(const Startup& startup, PaperSession& session, QWidget* parent = nullptr);
  const qtui::ControlMap& controls() const { return controls_; }

  // The choices and the edit dialog, replaceable by tests.
  std::function<QString()> chooseFolder;
  std::function<QString()> chooseImportFile;
  std::function<int(CNewLabelDlg&)> runEdit = [](CNewLabelDlg& d) { return d.exec(); };
  std::function<QString()> chooseCommandFile;
  std::function<int(CRegPaperDlg&)> runRegister = [](CRegPaperDlg& d) { return d.exec(); };
  std::function<int(QDialog&)> runAbout = [](QDialog& d) { return d.exec(); };

  // The about box (template 100), from the dialog's menu (string 101).
  void showAbout();

  void refresh();  // list box, selection, details and buttons

 private:
  void fillList();
  void showSelection();
  void onNew();
  void onEdit();
  void runEditDialog(const EditStart& start, bool editMode);
  void onDelete();
  void onExport();
  void onImport();
  void onRegister();
  void onSaveCommand();
  void onExit();

  const Startup& startup_;
  PaperSession& session_;
  qtui::ControlMap controls_;
};

// The whole tool with its dialogs: start-up, the main dialog, exit code.
int runDialogTool(int argc, char** argv, const std::vector<std::string>& args);

// True when a display is there to show the dialogs on.
bool displayAvailable();

}  // namespace tessel::sizetool::views
