// The six dialog templates. Rectangles are left, top, width, height in
// dialog units.
#include "catalogue_tables.h"

namespace tessel::utility::resources {
namespace {

// Id for controls the program never addresses: labels, group boxes, the separator and the About
// icon.
constexpr std::int32_t N = kResNoId;
// Short aliases so that each control fits on one table line.
constexpr std::uint16_t Text = kResControlText, Button = kResControlButton, Default = kResControlDefaultButton,
                        Edit = kResControlEdit, DropDown = kResControlDropDownList, Spin = kResControlSpin,
                        Group = kResControlGroupBox, Line = kResControlSeparator, Icon = kResControlIcon,
                        Check = kResControlCheckBox;
// The spin style combines two flags and is used by the three spin controls of the adjustment
// dialog.
constexpr std::uint32_t Disabled = kResStyleDisabled, Right = kResStyleAlignRight,
                        SpinStyle = kResStyleSpinAlignRight | kResStyleSpinArrowKeys;

// The icon control's final value 128 is the icon id drawn in catalogue.cpp; the two text controls
// 1075 and 1076 have no text in either language.
const ControlEntry kAbout[] = {
    {N, Icon, 7, 7, 21, 20, 0, {"", ""}, 128},
    {1075, Text, 36, 8, 190, 8, 0, {"", ""}, 0},
    {1076, Text, 36, 22, 190, 8, 0, {"", ""}, 0},
    {1, Default, 176, 40, 50, 14, 0, {"确定", "OK"}, 0},
};

// One row: check box with the setting's name, then its list.
#define ROW(check, list, y, zh, en)                                          \
  {check, Check, 14, y, 110, 10, 0, {zh, en}, 0},                            \
  {list, DropDown, 130, static_cast<std::uint16_t>(y - 2), 120, 80, Disabled, {"", ""}, 0}

// The ten ROW pairs sit 15 units apart from y 40 to 175, inside the group box that spans y 26 to
// 196. Each list is placed 2 units above its check box, so the row at 40 has its list at 38. The
// printer list and every row list start disabled, and the buttons form a column at x 264.
const ControlEntry kMain[] = {
    {N, Text, 7, 9, 40, 8, 0, {"打印机：", "Printer:"}, 0},
    {1000, DropDown, 50, 7, 200, 60, Disabled, {"", ""}, 0},
    {N, Group, 7, 26, 250, 170, 0, {"打印机设置", "Printer settings"}, 0},
    ROW(1016, 1024, 40, "命令模式", "Command mode"),
    ROW(1013, 1021, 55, "打印密度", "Print density"),
    ROW(1114, 1115, 70, "打印质量", "Print quality"),
    ROW(1019, 1027, 85, "图像处理", "Image processing"),
    ROW(1020, 1028, 100, "打印后清除数据", "Clear data after printing"),
    ROW(1046, 1052, 115, "测试打印", "Test print"),
    ROW(1048, 1054, 130, "开盖检测", "Cover detection"),
    ROW(1015, 1023, 145, "自动开机", "Automatic power on"),
    ROW(1100, 1101, 160, "自动关机", "Automatic power off"),
    ROW(1047, 1053, 175, "无线连接", "Wireless"),
    {1006, Button, 264, 30, 80, 14, 0, {"全选(&S)", "Check &all"}, 0},
    {1007, Button, 264, 48, 80, 14, 0, {"全部取消(&U)", "&Uncheck all"}, 0},
    {1004, Button, 264, 72, 80, 14, 0, {"读取(&G)", "&Get"}, 0},
    {1009, Button, 264, 90, 80, 14, 0, {"设置(&T)", "Apply"}, 0},
    {N, Line, 264, 112, 80, 1, 0, {"", ""}, 0},
    {1001, Button, 264, 120, 80, 14, 0, {"导出(&E)...", "&Export..."}, 0},
    {1002, Button, 264, 138, 80, 14, 0, {"导入(&I)...", "&Import..."}, 0},
    {1111, Button, 264, 156, 80, 14, 0, {"保存命令(&C)...", "Save &command..."}, 0},
    {1003, Button, 7, 204, 110, 14, 0, {"蓝牙设置(&B)...", "&Bluetooth settings..."}, 0},
    {1095, Button, 122, 204, 80, 14, 0, {"维护(&M)...", "&Maintenance..."}, 0},
    {1008, Default, 264, 204, 80, 14, 0, {"关闭", "Close"}, 0},
};
#undef ROW

// Four groups for PIN, device name, discovery and device address; control 1081 has no text in
// either language.
const ControlEntry kBluetooth[] = {
    {N, Group, 7, 7, 290, 62, 0, {"PIN 码", "PIN code"}, 0},
    {1085, DropDown, 14, 20, 120, 40, 0, {"", ""}, 0},
    {1087, Button, 230, 19, 60, 14, 0, {"读取", "Get"}, 0},
    {N, Text, 14, 40, 50, 8, 0, {"PIN 码：", "PIN code:"}, 0},
    {1086, Edit, 66, 38, 90, 14, 0, {"", ""}, 0},
    {1106, Check, 162, 40, 60, 10, 0, {"加密", "Encryption"}, 0},
    {1088, Button, 230, 38, 60, 14, 0, {"设置", "Set"}, 0},
    {N, Group, 7, 74, 290, 40, 0, {"设备名称", "Device name"}, 0},
    {1107, Edit, 14, 88, 140, 14, 0, {"", ""}, 0},
    {1091, Button, 162, 88, 60, 14, 0, {"读取", "Get"}, 0},
    {1092, Button, 230, 88, 60, 14, 0, {"设置", "Set"}, 0},
    {N, Group, 7, 118, 290, 40, 0, {"可发现性", "Discovery"}, 0},
    {1082, DropDown, 14, 132, 140, 40, 0, {"", ""}, 0},
    {1093, Button, 162, 132, 60, 14, 0, {"读取", "Get"}, 0},
    {1094, Button, 230, 132, 60, 14, 0, {"设置", "Set"}, 0},
    {N, Group, 7, 162, 290, 36, 0, {"设备地址", "Device address"}, 0},
    {1081, Text, 14, 178, 140, 8, 0, {"", ""}, 0},
    {1095, Button, 230, 176, 60, 14, 0, {"读取", "Get"}, 0},
    {1089, Default, 247, 206, 50, 14, 0, {"确定", "OK"}, 0},
};

// Three label-and-button rows 20 units apart, closed by default button 1089.
const ControlEntry kMaintenance[] = {
    {N, Text, 7, 9, 150, 8, 0, {"将打印机的设置恢复为出厂设置：", "Return the printer to its factory settings:"}, 0},
    {1010, Button, 170, 7, 80, 14, 0, {"复位(&R)", "&Reset"}, 0},
    {N, Text, 7, 29, 150, 8, 0, {"向打印机发送维护命令：", "Send the maintenance command:"}, 0},
    {1012, Button, 170, 27, 80, 14, 0, {"发送(&S)", "&Send"}, 0},
    {N, Text, 7, 49, 150, 8, 0, {"调整打印位置：", "Adjust the print position:"}, 0},
    {1130, Button, 170, 47, 80, 14, 0, {"调整(&A)...", "&Adjust..."}, 0},
    {1089, Default, 200, 72, 50, 14, 0, {"关闭", "Close"}, 0},
};

// OK and Cancel use ids 1 and 2, the same OK id as the About dialog.
const ControlEntry kPinConfirm[] = {
    {N, Text, 7, 9, 170, 8, 0, {"请再次输入 PIN 码：", "Enter the PIN code again:"}, 0},
    {1108, Edit, 7, 21, 170, 14, 0, {"", ""}, 0},
    {1, Default, 72, 44, 50, 14, 0, {"确定", "OK"}, 0},
    {2, Button, 127, 44, 50, 14, 0, {"取消", "Cancel"}, 0},
};

// Three rows of label, right-aligned edit, spin and unit label. Each spin spans x 140 to 150 and
// so overlaps the right end of its edit, which runs from 100 to 150. The unit text is "mm" in both
// languages.
const ControlEntry kAdjustment[] = {
    {N, Text, 7, 12, 90, 8, 0, {"宽度调整(&W)：", "&Width adjustment:"}, 0},
    {1118, Edit, 100, 9, 50, 14, Right, {"", ""}, 0},
    {1124, Spin, 140, 9, 10, 14, SpinStyle, {"", ""}, 0},
    {1127, Text, 154, 12, 14, 8, 0, {"mm", "mm"}, 0},
    {N, Text, 7, 32, 90, 8, 0, {"长度调整(&L)：", "&Length adjustment:"}, 0},
    {1119, Edit, 100, 29, 50, 14, Right, {"", ""}, 0},
    {1125, Spin, 140, 29, 10, 14, SpinStyle, {"", ""}, 0},
    {1128, Text, 154, 32, 14, 8, 0, {"mm", "mm"}, 0},
    {N, Text, 7, 52, 90, 8, 0, {"撕纸位置调整(&T)：", "&Tear-off adjustment:"}, 0},
    {1120, Edit, 100, 49, 50, 14, Right, {"", ""}, 0},
    {1126, Spin, 140, 49, 10, 14, SpinStyle, {"", ""}, 0},
    {1129, Text, 154, 52, 14, 8, 0, {"mm", "mm"}, 0},
    {1112, Button, 7, 76, 50, 14, 0, {"读取(&R)", "&Read"}, 0},
    {1116, Button, 62, 76, 50, 14, 0, {"设置(&S)", "&Apply"}, 0},
    {1117, Default, 120, 76, 50, 14, 0, {"关闭", "Close"}, 0},
};

// The control count is computed from the array's size, so it follows the table's length; the macro
// works only with true arrays, not pointers.
#define DIALOG(id, zh, en, w, h, controls) {id, {zh, en}, w, h, controls, sizeof controls / sizeof controls[0]}

}  // namespace

// Order here is the order in which the catalogue builds its dialogs; sizes are in dialog units.
const DialogEntry kDialogs[] = {
    DIALOG(100, "关于 Tessel-700 系列实用程序", "About Tessel-700 Series Utility", 234, 62, kAbout),
    DIALOG(102, "Tessel-700 系列实用程序", "Tessel-700 Series Utility", 352, 226, kMain),
    DIALOG(129, "蓝牙设置", "Bluetooth settings", 304, 228, kBluetooth),
    DIALOG(130, "维护", "Maintenance", 258, 94, kMaintenance),
    DIALOG(131, "确认 PIN 码", "Confirm the PIN code", 184, 66, kPinConfirm),
    DIALOG(134, "打印位置调整", "Print position adjustment", 178, 98, kAdjustment),
};
// Computed from the array so that adding a dialog updates the count.
const std::uint32_t kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

}  // namespace tessel::utility::resources
