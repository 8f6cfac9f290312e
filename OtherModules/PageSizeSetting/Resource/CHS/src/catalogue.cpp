// The library's only entry: the catalogue of every resource of the tool.
#include "catalogue_tables.h"
#include "platform/export_guard.h"

namespace tessel::sizetool::chs {
namespace {

const ResourceCatalogue kCatalogue = {
    sizeof(ResourceCatalogue), kResourceCatalogueVersion, 2052,
    kStringCount, kStrings, kDialogCount, kDialogs, kBitmapCount, kBitmaps, kIconCount, kIcons,
};

}  // namespace
}  // namespace tessel::sizetool::chs

extern "C" __attribute__((visibility("default"))) const ResourceCatalogue* GetResourceCatalogue() {
  return tessel::platform::guardExport<const ResourceCatalogue*>(nullptr,
                                                                  [] { return &tessel::sizetool::chs::kCatalogue; });
}
