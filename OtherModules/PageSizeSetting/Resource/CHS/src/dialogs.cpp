// The five dialog templates. Rectangles are left, top, width, height in
// dialog units.
#include "catalogue_tables.h"

namespace tessel::sizetool::chs {
namespace {

// Stands in the id slot of every control the code never looks up: labels, separators, group boxes
// and the About icon.
constexpr std::int32_t N = kResNoId;
// Short aliases for the control kinds so each table row fits on one line; a row reads id, kind,
// left, top, width, height, style flags, text, image id.
constexpr std::uint16_t Text = kResControlText, Button = kResControlButton, Default = kResControlDefaultButton,
                        Edit = kResControlEdit, ListBox = kResControlListBox, DropDown = kResControlDropDownList,
                        Spin = kResControlSpin, Group = kResControlGroupBox, Line = kResControlSeparator,
                        Icon = kResControlIcon, Bitmap = kResControlBitmap, Check = kResControlCheckBox;
// SpinStyle joins two flags with a bitwise or, so every spin control in the edit and advanced
// dialogs gets both right alignment and arrow-key stepping from this one constant.
constexpr std::uint32_t Hidden = kResStyleHidden, Disabled = kResStyleDisabled, Right = kResStyleAlignRight,
                        Centre = kResStyleCentre, SpinStyle = kResStyleSpinAlignRight | kResStyleSpinArrowKeys;
// Every dialog in kDialogs uses this face at size 9, so changing it here changes the font of all
// five.
constexpr const char* kFont = "宋体";

// The icon control's last field, 128, is the image id that draw_pictures gives both the 32- and
// 16-pixel icons. Id 1 is the default button here and in every other dialog, and 2 is each Cancel.
const ResourceControl kAbout[] = {
    {N, Icon, 7, 7, 21, 20, 0, "", 128},
    {N, Text, 36, 7, 184, 8, 0, "纸张大小设置", 0},
    {1048, Text, 36, 24, 184, 8, 0, "版本 1.20", 0},
    {1, Default, 86, 60, 50, 14, 0, "确定", 0},
};

// Control ids need only be unique within one dialog: 1007 and 1008 are value labels here but other
// controls in kEdit, and 1048 is a text in kAbout but a spin in kEdit. The Exit button ends at 179
// + 78 = 257 across and 267 + 14 = 281 down, inside the 265 by 288 size set in kDialogs.
const ResourceControl kMain[] = {
    {N, Text, 7, 7, 232, 8, 0, "目前注册的纸张大小（&C）：", 0},
    {1000, ListBox, 7, 19, 128, 228, kResStyleNotify | kResStyleVScroll | kResStyleHScroll, "", 0},
    {N, Text, 144, 20, 50, 8, 0, "宽度", 0},
    {1007, Text, 211, 20, 46, 8, Right, "--", 0},
    {N, Text, 144, 36, 50, 8, 0, "长度", 0},
    {1008, Text, 211, 36, 46, 8, Right, "--", 0},
    {N, Text, 144, 52, 50, 8, 0, "能量等级：", 0},
    {1090, Text, 211, 52, 46, 8, Right, "--", 0},
    {1006, Button, 179, 68, 78, 14, Hidden | Disabled, "选项（&O）...", 0},
    {1001, Button, 142, 104, 115, 14, 0, "新增（&N）...", 0},
    {1002, Button, 142, 125, 115, 14, 0, "编辑（&E）...", 0},
    {1003, Button, 142, 146, 115, 14, 0, "删除（&D）", 0},
    {N, Line, 142, 168, 115, 1, 0, "", 0},
    {1005, Button, 142, 177, 115, 14, 0, "导入纸张大小列表（&I）...", 0},
    {1004, Button, 142, 198, 115, 14, 0, "导出纸张大小列表（&P）...", 0},
    {N, Line, 142, 222, 115, 1, 0, "", 0},
    {1013, Button, 142, 233, 115, 14, 0, "注册打印机的纸张大小(&S)...", 0},
    {N, Line, 7, 257, 250, 1, 0, "", 0},
    {1014, Button, 7, 267, 100, 14, 0, "保存纸张大小命令(&C)...", 0},
    {1, Default, 179, 267, 78, 14, 0, "退出（&X）", 0},
};

// Each millimetre setting is a group of four rows: caption, edit box, spin control, "mm" unit
// text. The "--" texts and the hidden bitmaps with image 0 carry nothing of their own in this
// table.
const ResourceControl kEdit[] = {
    {N, Text, 7, 9, 103, 8, 0, "纸张大小名称（&P）：", 0},
    {1011, Edit, 7, 20, 313, 14, kResStyleAutoScroll, "", 0},
    {N, Text, 7, 41, 103, 8, 0, "纸张类型(&Y)：", 0},
    {1054, DropDown, 7, 52, 135, 63, 0, "", 0},
    {N, Line, 7, 76, 313, 1, 0, "", 0},
    {N, Text, 138, 92, 48, 8, 0, "宽度（&W）：", 0},
    {1017, Edit, 263, 89, 42, 14, 0, "", 0},
    {1038, Spin, 295, 82, 10, 14, SpinStyle, "", 0},
    {1018, Text, 309, 91, 11, 8, 0, "mm", 0},
    {N, Text, 138, 116, 48, 8, 0, "长度（&L）：", 0},
    {1019, Edit, 263, 113, 42, 14, 0, "", 0},
    {1039, Spin, 295, 109, 10, 14, SpinStyle, "", 0},
    {1020, Text, 309, 115, 11, 8, 0, "mm", 0},
    {N, Text, 138, 140, 102, 8, 0, "标签间距（&B）：", 0},
    {1023, Edit, 263, 137, 42, 14, 0, "", 0},
    {1041, Spin, 295, 132, 10, 14, SpinStyle, "", 0},
    {1024, Text, 309, 139, 11, 8, 0, "mm", 0},
    {N, Text, 137, 176, 102, 8, 0, "标记宽度(&M)：", 0},
    {1029, Edit, 263, 173, 42, 14, 0, "", 0},
    {1047, Spin, 295, 168, 10, 14, SpinStyle, "", 0},
    {1030, Text, 309, 175, 11, 8, 0, "mm", 0},
    {N, Text, 137, 198, 118, 8, 0, "纸张前沿与标记之间的距离(&G)：", 0},
    {1031, Edit, 263, 195, 42, 14, 0, "", 0},
    {1048, Spin, 295, 192, 10, 14, SpinStyle, "", 0},
    {1032, Text, 309, 197, 11, 8, 0, "mm", 0},
    {N, Text, 138, 234, 119, 8, 0, "沿标签宽度方向的页边距（&D）：", 0},
    {1025, Edit, 263, 231, 42, 14, 0, "", 0},
    {1042, Spin, 295, 226, 10, 14, SpinStyle, "", 0},
    {1026, Text, 309, 233, 11, 8, 0, "mm", 0},
    {N, Text, 138, 256, 119, 8, 0, "沿标签长度方向的页边距（&E）：", 0},
    {1027, Edit, 263, 253, 42, 14, 0, "", 0},
    {1043, Spin, 295, 250, 10, 14, SpinStyle, "", 0},
    {1028, Text, 309, 255, 11, 8, 0, "mm", 0},
    {1034, Button, 205, 289, 115, 14, 0, "高级打印调整（&V）...", 0},
    {1046, Button, 112, 327, 66, 14, 0, "覆盖（&O）", 0},
    {1, Default, 184, 327, 66, 14, 0, "增加（&A）", 0},
    {2, Button, 254, 327, 66, 14, 0, "取消", 0},
    {1008, Text, 31, 89, 35, 8, Centre, "--", 0},
    {1012, Text, 72, 89, 35, 8, 0, "--", 0},
    {1009, Bitmap, 25, 102, 13, 14, Hidden, "", 0},
    {1007, Text, 86, 118, 35, 8, 0, "--", 0},
    {1014, Text, 31, 229, 35, 8, Centre, "--", 0},
    {1010, Bitmap, 34, 240, 13, 14, Hidden, "", 0},
    {1015, Text, 87, 245, 35, 8, 0, "--", 0},
    {N, Line, 137, 219, 183, 1, 0, "", 0},
    {N, Line, 137, 277, 183, 1, 0, "", 0},
    {N, Line, 7, 314, 313, 1, 0, "", 0},
    {N, Line, 137, 162, 183, 1, 0, "", 0},
    {1044, Text, 192, 92, 68, 8, Right, "--", 0},
    {1045, Text, 192, 117, 68, 8, Right, "--", 0},
    {1033, Bitmap, 27, 170, 13, 14, Hidden, "", 0},
    {1035, Text, 55, 212, 35, 8, Centre, "--", 0},
    {1036, Text, 60, 159, 35, 8, 0, "--", 0},
};

// The two group boxes stack vertically. The first runs from 7 to 160 down and the second from 167
// to 250, so the OK and Cancel buttons at 268 sit below both.
const ResourceControl kAdvanced[] = {
    {N, Group, 7, 7, 285, 153, 0, "打印参考点调整", 0},
    {N, Text, 13, 21, 269, 33, 0,
     "指定对参考点（打印原点）的调整。可以纠正由打印机模式差异或者某些应用中固定页边距所导致的打印未对准。", 0},
    {N, Text, 129, 78, 87, 8, 0, "沿标签宽度方向（&W）：", 0},
    {1035, Edit, 224, 76, 40, 14, 0, "", 0},
    {1036, Spin, 258, 69, 11, 14, SpinStyle, "", 0},
    {1037, Text, 270, 81, 11, 8, 0, "mm", 0},
    {N, Text, 129, 109, 87, 8, 0, "沿标签长度方向（&L）：", 0},
    {1038, Edit, 224, 107, 40, 14, 0, "", 0},
    {1040, Spin, 258, 103, 11, 14, SpinStyle, "", 0},
    {1039, Text, 270, 112, 11, 8, 0, "mm", 0},
    {N, Text, 130, 141, 87, 8, 0, "撕纸杆调整(&J):", 0},
    {1410, Edit, 224, 139, 40, 14, 0, "", 0},
    {1411, Spin, 256, 139, 11, 14, SpinStyle, "", 0},
    {1412, Text, 270, 144, 11, 8, 0, "mm", 0},
    {N, Group, 7, 167, 285, 83, 0, "能量等级", 0},
    {N, Text, 13, 183, 269, 31, 0,
     "当打印头产生的热量变化时，例如：当因为使用特殊纸张而调整打印密度时，要更改设定值。通常，不必更改设定值。", 0},
    {N, Text, 13, 227, 96, 8, 0, "能量等级（&E）：", 0},
    {1029, DropDown, 193, 224, 91, 62, kResStyleVScroll, "", 0},
    {1, Default, 187, 268, 50, 14, 0, "确定", 0},
    {2, Button, 242, 268, 50, 14, 0, "取消", 0},
    {1045, Text, 138, 90, 81, 8, 0, "--", 0},
    {1046, Text, 138, 122, 81, 8, 0, "--", 0},
    {1051, Bitmap, 57, 78, 15, 15, 0, "", 0},
    {1049, Text, 52, 67, 45, 8, Centre, "--", 0},
    {1050, Text, 13, 89, 40, 8, Right, "--", 0},
};

// The two empty texts, 1058 under "打印机：" and 1057 under "已注册的纸张大小：", have no text of their own in
// this table. The check box is hidden and disabled.
const ResourceControl kRegister[] = {
    {1, Default, 72, 77, 50, 14, 0, "运行(&R)", 0},
    {2, Button, 129, 77, 50, 14, 0, "取消", 0},
    {N, Text, 7, 7, 172, 8, 0, "打印机：", 0},
    {N, Text, 7, 38, 172, 8, 0, "已注册的纸张大小：", 0},
    {1057, Text, 7, 51, 172, 12, 0, "", 0},
    {1058, Text, 7, 18, 172, 12, 0, "", 0},
    {1053, Check, 7, 82, 49, 9, Hidden | Disabled, "", 0},
};

// Takes the array by reference so K is deduced from its declared length. A row added to a table is
// therefore counted without touching kDialogs, and passing a pointer will not compile.
template <std::size_t K>
constexpr std::uint32_t count(const ResourceControl (&)[K]) {
  // The cast narrows to the 32-bit count type that ResourceDialog stores; these tables hold far
  // fewer rows than that limit.
  return static_cast<std::uint32_t>(K);
}

}  // namespace

// Each entry is id, title, width, height, font, point size, control count and control table, with
// sizes in dialog units. The control tables live in the unnamed namespace, so this array is their
// only way out of the file.
const ResourceDialog kDialogs[] = {
    {100, "版本信息", 235, 81, kFont, 9, count(kAbout), kAbout},
    {102, "纸张大小设置", 265, 288, kFont, 9, count(kMain), kMain},
    {129, "编辑标签", 327, 348, kFont, 9, count(kEdit), kEdit},
    {134, "高级打印调整", 299, 289, kFont, 9, count(kAdvanced), kAdvanced},
    {145, "注册打印机的纸张大小", 186, 98, kFont, 9, count(kRegister), kRegister},
};
// Derived from the array, so it is 5 now and follows any dialog added; catalogue.cpp passes it
// beside kDialogs into the catalogue.
const std::uint32_t kDialogCount = sizeof kDialogs / sizeof kDialogs[0];

}  // namespace tessel::sizetool::chs
