// What the three views share: the check of their templates and the
// pictures.
#include "qtui/toolkit.h"
#include "sizetool/views/dialogs.h"
#include "qtui/resource_dialogs.h"

namespace tessel::sizetool::views {

// Checks that each listed template contains each listed control id. On the first gap it stores the
// text from firstMissingControl into missing, when missing is non-null, and returns false.
bool templatesComplete(const Resources& resources, std::string* missing) {
  static const qtui::NeededControls kNeeded[] = {
      {102, {1000, 1007, 1008, 1090, 1001, 1002, 1003, 1004, 1005, 1013, 1014, 1}},
      {129, {1011, 1054, 1017, 1038, 1018, 1019, 1039, 1020, 1023, 1041, 1024, 1029, 1047, 1030, 1031, 1048, 1032,
             1025, 1042, 1026, 1027, 1043, 1028, 1044, 1045, 1009, 1033, 1010, 1007, 1008, 1012, 1015, 1014, 1036,
             1035, 1034, 1046, 1, 2}},
      {145, {1057, 1058, 1, 2}},
      {134, {1035, 1036, 1037, 1038, 1040, 1039, 1410, 1411, 1412, 1045, 1046, 1051, 1049, 1050, 1029, 1, 2}},
  };
  const auto lacking = qtui::firstMissingControl(resources, kNeeded);
  if (lacking && missing) *missing = *lacking;
  return !lacking;
}

const QPixmap& Pictures::get(int id) {
  // Each bitmap is converted once, then served from cache_.
  auto it = cache_.find(id);
  if (it == cache_.end()) {
    const Image* image = resources_.bitmap(id);
    // A missing bitmap is cached as a null pixmap, so later calls for the same id return it
    // without looking it up again.
    it = cache_.insert(id, image ? qtui::transparentPixmap(qtui::imageOf(*image)) : QPixmap());
  }
  return *it;
}

}  // namespace tessel::sizetool::views
