/*
 * Builds the program's command table once, on first use, and answers lookups on it. find scans it
 * by number, menus lists the menu bar in order, and entries turns the slots of one place into an
 * ordered list of numbers with 0 between groups. Command::name supplies an object name when an
 * entry sets none. The table and the menu list are function-local statics, so the references
 * handed out stay valid for the life of the program, and C++ builds each of them exactly once,
 * even when the first calls come from several threads.
 */
#include "CommandTable.h"

#include <QStyle>

#include <algorithm>

namespace toreval::CommandTable {

QString Command::name() const
{
    // Only numbered entries leave objectName null; every negative entry sets its own. Example:
    // command 201 gets "Action201".
    return objectName ? QString::fromLatin1(objectName) : QStringLiteral("Action%1").arg(no);
}

namespace {

using P = Place;
using H = Handler;

// Background colours of the letter icons; several commands share one, such as slate for 904, 905
// and Sort.
const QColor green(0x2e, 0x7d, 0x32), blue(0x15, 0x65, 0xc0), red(0xc6, 0x28, 0x28), olive(0x55, 0x6b, 0x2f),
    purple(0x6a, 0x1b, 0x9a), orange(0xef, 0x6c, 0x00), teal(0x00, 0x83, 0x8f), brown(0x8d, 0x6e, 0x63),
    slate(0x45, 0x5a, 0x64), indigo(0x28, 0x35, 0x93);

// Gives an Icon with no letter and an invalid colour whose standardIcon holds the pixmap's enum
// value instead of the default -1.
Icon standard(QStyle::StandardPixmap pixmap)
{
    return Icon{nullptr, QColor(), int(pixmap)};
}

// The reports print the asset list; on an empty list they say so instead of doing nothing.
constexpr const char *kNothingToPrint = "此表为空，没有固定资产可以打印！";

// Uses C++20 designated initialisers, so each entry must name its fields in Command's declaration
// order. A field left out keeps Command's default: no right (every operator may run it),
// Handler::None, no places, no keys, OnEmptyList::Runs. Several rights are reused on purpose: the
// record pane's 901 ... 909 carry the rights 201, 202, 203, 212, 213 and 301, and ClearEmptyRows
// carries 501. Entries 408 and 905 carry no right at all, and 211 has neither handler nor places.
QList<Command> buildTable()
{
    // One icon value shared by the two export commands, 301 and 906.
    const Icon save = standard(QStyle::SP_DialogSaveButton);
    // Lets each Key be written as Qt::CTRL | Qt::Key_X instead of spelling out the QKeySequence
    // constructor.
    auto key = [](QKeyCombination keys) { return QKeySequence(keys); };
    // clang-format off
    return {
        // 文件
        {.no = 101, .caption = "公司信息", .right = "101", .handler = H::Window, .places = {{P::FileMenu, 11}}},
        {.no = 102, .caption = "更改密码", .right = "102", .handler = H::Window, .places = {{P::FileMenu, 12}}},
        {.no = 103, .caption = "用户权限", .right = "103", .handler = H::Window, .places = {{P::FileMenu, 13}}},
        {.no = 104, .caption = "选项...", .right = "104", .handler = H::Window, .places = {{P::FileMenu, 21}}},
        {.no = 105, .caption = "资产分类", .right = "105", .handler = H::Window, .places = {{P::FileMenu, 22}}},
        {.no = 106, .caption = "自定义设置", .right = "106", .handler = H::Window, .places = {{P::FileMenu, 23}}},
        {.no = 107, .caption = "工作日志", .right = "107", .handler = H::Window, .places = {{P::FileMenu, 24}}},
        // 编辑
        {.no = 201, .caption = "新增", .icon = {"+", green}, .right = "201", .handler = H::Window,
         .places = {{P::EditMenu, 11}, {P::ToolBar, 31}, {P::AssetPopup, 11}},
         .keys = {{key(Qt::CTRL | Qt::Key_A), KeyScope::Window, "scNew"}}},
        {.no = 202, .caption = "修改", .icon = {"改", blue}, .right = "202", .handler = H::Window,
         .places = {{P::EditMenu, 13}, {P::ToolBar, 33}, {P::AssetPopup, 13}},
         .keys = {{key(Qt::CTRL | Qt::Key_E), KeyScope::Window, "scModify"}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = "此表为空，没有固定资产需要修改！"},
        // Delete deletes an asset only from the asset grid: inside a text field it edits the text.
        {.no = 203, .caption = "删除", .icon = {"×", red}, .right = "203", .handler = H::DeleteAsset,
         .places = {{P::EditMenu, 14}, {P::ToolBar, 34}, {P::AssetPopup, 14}},
         .keys = {{key(Qt::CTRL | Qt::Key_S), KeyScope::Window, "scDelete"},
                  {key(QKeyCombination(Qt::Key_Delete)), KeyScope::AssetGrid, "scDeleteKey"}},
         .onEmptyList = OnEmptyList::Ignored},
        {.no = 204, .caption = "复制", .icon = {"复", olive}, .right = "204", .handler = H::Window,
         .places = {{P::EditMenu, 12}, {P::ToolBar, 32}, {P::AssetPopup, 21}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = "此表为空，没有固定资产可以复制！"},
        {.no = 205, .caption = "变更", .icon = {"变", purple}, .right = "205", .handler = H::Window,
         .places = {{P::EditMenu, 21}, {P::ToolBar, 21}, {P::AssetPopup, 22}}},
        {.no = 206, .caption = "维修", .icon = {"修", orange}, .right = "206", .handler = H::Window,
         .places = {{P::EditMenu, 22}, {P::ToolBar, 22}, {P::AssetPopup, 23}}},
        {.no = 207, .caption = "借用", .icon = {"借", teal}, .right = "207", .handler = H::Window,
         .places = {{P::EditMenu, 23}, {P::ToolBar, 23}, {P::AssetPopup, 12}}},
        {.no = 208, .caption = "报废", .icon = {"废", brown}, .right = "208", .handler = H::Window,
         .places = {{P::EditMenu, 24}, {P::ToolBar, 24}}},
        {.no = 209, .caption = "资产折旧", .right = "209", .handler = H::Window, .places = {{P::EditMenu, 31}}},
        {.no = 210, .caption = "历史资产", .right = "210", .handler = H::Window, .places = {{P::EditMenu, 32}}},
        // A right of the catalogue that no menu, tool bar or key reaches.
        {.no = 211, .caption = "批量更改资产类型", .right = "211"},
        {.no = 212, .caption = "显示字段列表", .right = "212", .handler = H::ChooseColumns,
         .places = {{P::EditMenu, 33}, {P::AssetPopup, 32}}},
        {.no = 213, .caption = "保存当前设置", .right = "213", .handler = H::SaveLayout,
         .places = {{P::EditMenu, 34}, {P::AssetPopup, 33}}},
        // 输出
        {.no = 301, .caption = "导出", .icon = save, .right = "301", .handler = H::ExportList,
         .places = {{P::OutputMenu, 11}}},
        {.no = 302, .caption = "报表设计", .right = "302", .handler = H::Window, .places = {{P::OutputMenu, 12}}},
        {.no = 303, .caption = "固定资产标签", .right = "303", .handler = H::Window,
         .places = {{P::OutputMenu, 21}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        {.no = 304, .caption = "固定资产档案列表", .right = "304", .handler = H::Window,
         .places = {{P::OutputMenu, 22}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        {.no = 305, .caption = "固定资产部门统计表", .right = "305", .handler = H::Window,
         .places = {{P::OutputMenu, 23}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        {.no = 306, .caption = "固定资产档案卡", .right = "306", .handler = H::Window,
         .places = {{P::OutputMenu, 24}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        {.no = 307, .caption = "固定资分类统计表", .right = "307", .handler = H::Window,
         .places = {{P::OutputMenu, 25}, {P::AssetPopup, 31}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        {.no = 308, .caption = "固定资产详单", .right = "308", .handler = H::Window,
         .places = {{P::OutputMenu, 26}},
         .onEmptyList = OnEmptyList::Refused, .emptyMessage = kNothingToPrint},
        // 统计
        {.no = 401, .caption = "统计", .right = "401", .handler = H::Window, .places = {{P::StatsMenu, 11}}},
        {.no = 402, .caption = "资产变更查询", .right = "402", .handler = H::Window, .places = {{P::StatsMenu, 21}}},
        {.no = 403, .caption = "资产维修统计", .right = "403", .handler = H::Window, .places = {{P::StatsMenu, 22}}},
        {.no = 404, .caption = "资产借用查询", .right = "404", .handler = H::Window, .places = {{P::StatsMenu, 23}}},
        {.no = 405, .caption = "资产明细查询统计", .right = "405", .handler = H::Window, .places = {{P::StatsMenu, 24}}},
        {.no = 406, .caption = "资产附属配件统计", .right = "406", .handler = H::Window, .places = {{P::StatsMenu, 26}}},
        {.no = 407, .caption = "资产文档资料统计", .right = "407", .handler = H::Window, .places = {{P::StatsMenu, 25}}},
        // The annual depreciation table needs no right.
        {.no = 408, .caption = "固定资产年折旧表", .handler = H::Window, .places = {{P::StatsMenu, 27}}},
        // 数据
        {.no = 501, .caption = "导入资产资料", .right = "501", .handler = H::Window, .places = {{P::DataMenu, 11}}},
        {.no = 502, .caption = "系统数据清理", .right = "502", .handler = H::Window, .places = {{P::DataMenu, 13}}},
        {.no = 503, .caption = "数据备份恢复", .right = "503", .handler = H::Window, .places = {{P::DataMenu, 14}}},
        {.no = 504, .caption = "压缩修复数据库", .right = "504", .handler = H::CompactDatabase,
         .places = {{P::DataMenu, 21}}},
        {.no = 505, .caption = "连接网络数据库", .right = "505", .handler = H::Reconnect, .places = {{P::DataMenu, 22}}},
        // The record pane: its commands follow the rights of the asset's commands.
        {.no = 901, .caption = "新增", .icon = {"+", green}, .right = "201", .handler = H::RecordPane,
         .places = {{P::RecordBar, 11}, {P::RecordPopup, 11}}},
        {.no = 902, .caption = "修改", .icon = {"改", blue}, .right = "202", .handler = H::RecordPane,
         .places = {{P::RecordBar, 12}, {P::RecordPopup, 12}}},
        {.no = 909, .caption = "归还", .icon = {"还", teal}, .right = "202", .handler = H::RecordPane,
         .places = {{P::RecordBar, 13}, {P::RecordPopup, 13}}},
        {.no = 903, .caption = "删除", .icon = {"×", red}, .right = "203", .handler = H::RecordPane,
         .places = {{P::RecordBar, 14}, {P::RecordPopup, 14}}},
        {.no = 904, .caption = "更名", .icon = {"名", slate}, .right = "202", .handler = H::RecordPane,
         .places = {{P::RecordBar, 15}, {P::RecordPopup, 15}}},
        {.no = 905, .caption = "排序", .icon = {"序", slate}, .handler = H::RecordPane,
         .places = {{P::RecordBar, 16}, {P::RecordPopup, 16}}},
        {.no = 906, .caption = "导出", .icon = save, .right = "301", .handler = H::RecordPane,
         .places = {{P::RecordBar, 17}, {P::RecordPopup, 17}}},
        {.no = 907, .caption = "显示字段列表", .right = "212", .handler = H::RecordPane,
         .places = {{P::RecordPopup, 21}}},
        {.no = 908, .caption = "保存当前设置", .right = "213", .handler = H::RecordPane,
         .places = {{P::RecordPopup, 22}}},
        // The register's own commands.
        {.no = ReloginMenu, .caption = "重新登录", .objectName = "miRelogin", .handler = H::Relogin,
         .places = {{P::FileMenu, 31}}},
        {.no = Exit, .caption = "退出系统", .objectName = "miExit", .handler = H::CloseWindow,
         .places = {{P::FileMenu, 32}}},
        {.no = ClearEmptyRows, .caption = "清空导入空行", .objectName = "miClearEmptyRows", .right = "501",
         .handler = H::ClearEmptyRows, .places = {{P::DataMenu, 12}}},
        {.no = ReloginTool, .caption = "重新登录", .objectName = "tbRelogin", .icon = {"登", indigo},
         .handler = H::Relogin, .places = {{P::ToolBar, 11}}},
        {.no = Refresh, .caption = "刷新", .objectName = "tbRefresh", .icon = standard(QStyle::SP_BrowserReload),
         .handler = H::Refresh, .places = {{P::ToolBar, 12}}},
        {.no = Sort, .caption = "排序", .objectName = "tbSort", .icon = {"序", slate}, .handler = H::SortList,
         .places = {{P::ToolBar, 35}}},
        {.no = Close, .caption = "关闭", .objectName = "tbClose", .icon = standard(QStyle::SP_DialogCloseButton),
         .handler = H::CloseWindow, .places = {{P::ToolBar, 41}},
         .keys = {{key(QKeyCombination(Qt::Key_Escape)), KeyScope::Window, "scClose"}}},
        {.no = BatchType, .caption = "批量更改当前资产类型", .objectName = "miBatchType", .right = "202",
         .handler = H::BatchCategory, .places = {{P::AssetPopup, 34}}},
        {.no = Find, .caption = "查找", .objectName = "miFind", .handler = H::RunQuery,
         .keys = {{key(QKeyCombination(Qt::Key_F3)), KeyScope::Window, "scFind"}}},
        // 视图
        {.no = ViewToolBar, .caption = "工具栏", .objectName = "miViewToolbar", .handler = H::ShowToolBar,
         .places = {{P::ViewMenu, 11}}, .checkable = true},
        {.no = ViewTree, .caption = "导航树", .objectName = "miViewTree", .handler = H::ShowTree,
         .places = {{P::ViewMenu, 12}}, .checkable = true},
        {.no = ViewStatusBar, .caption = "状态栏", .objectName = "miViewStatus", .handler = H::ShowStatusBar,
         .places = {{P::ViewMenu, 13}}, .checkable = true},
        // 工具
        {.no = Calculator, .caption = "计算器", .objectName = "miCalculator", .handler = H::Calculator,
         .places = {{P::ToolsMenu, 11}}},
        {.no = TextEditor, .caption = "笔记本", .objectName = "miNotepad", .handler = H::TextEditor,
         .places = {{P::ToolsMenu, 12}}},
        // 帮助
        {.no = HelpFile, .caption = "帮助文件", .objectName = "miHelpFile", .handler = H::HelpFile,
         .places = {{P::HelpMenu, 11}},
         .keys = {{QKeySequence(QKeySequence::HelpContents), KeyScope::Action, nullptr}}},
        {.no = Faq, .caption = "常见问题", .objectName = "miFaq", .handler = H::Faq, .places = {{P::HelpMenu, 12}}},
        {.no = Readme, .caption = "自述文件", .objectName = "miReadme", .handler = H::Readme,
         .places = {{P::HelpMenu, 21}}},
        {.no = WhatsNew, .caption = "最新功能", .objectName = "miWhatsNew", .handler = H::WhatsNew,
         .places = {{P::HelpMenu, 22}}},
        {.no = About, .caption = "关于我们", .objectName = "miAbout", .handler = H::About,
         .places = {{P::HelpMenu, 31}}},
    };
    // clang-format on
}

} // namespace

// The first call builds the table, and later calls return the same list. Entries with numbers 101
// ... 909 come before the negative Extra entries.
const QList<Command> &commands()
{
    static const QList<Command> table = buildTable();
    return table;
}

// Walks the table in order and returns a pointer into the static list, or null for an unknown
// number. A number listed twice would hide every later entry with that number, because the first
// match wins.
const Command *find(int no)
{
    for (const Command &c : commands())
        if (c.no == no)
            return &c;
    return nullptr;
}

const QList<Menu> &menus()
{
    // Menu bar order is this list's order, which here matches the Place enum. ToolBar, AssetPopup,
    // RecordBar and RecordPopup have no menu of their own; the register builds them from
    // entries().
    static const QList<Menu> list = {
        {P::FileMenu, "mi100", "文件"},   {P::EditMenu, "mi200", "编辑"}, {P::OutputMenu, "mi300", "输出"},
        {P::StatsMenu, "mi400", "统计"},  {P::DataMenu, "mi500", "数据"}, {P::ViewMenu, "miView", "视图"},
        {P::ToolsMenu, "miTools", "工具"}, {P::HelpMenu, "miHelp", "帮助"},
    };
    return list;
}

// Collects every slot for the place across all commands, sorts by position, and marks a change of
// tens digit with 0. Command number 0 is never used, so 0 can mark a separator. Example for
// EditMenu: slots 201@11, 204@12, 202@13, 203@14, 205@21 ... 208@24, 209@31, 210@32, 212@33,
// 213@34 give 201, 204, 202, 203, 0, 205, 206, 207, 208, 0, 209, 210, 212, 213.
QList<int> entries(Place place)
{
    // Position comes first in each pair, so sorting the pairs orders by position.
    QList<QPair<int, int>> placed; // position, number
    for (const Command &c : commands())
        for (const Slot &s : c.places)
            if (s.place == place)
                placed.append({s.position, c.no});
    // Pairs compare by position and then by number, so two commands given the same position come
    // out in number order, not table order. Example: StatsMenu lists 407 (position 25) before 406
    // (position 26).
    std::sort(placed.begin(), placed.end());
    QList<int> result;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // The group is position / 10. Example: 14 and 21 fall in groups 1 and 2, so a 0 goes
        // between them. A jump such as 24 to 41 still gives only one separator. No separator leads
        // or trails the list, and a place with no commands gives an empty list.
        if (i > 0 && placed[i].first / 10 != placed[i - 1].first / 10)
            result.append(0);
        result.append(placed[i].second);
    }
    return result;
}

} // namespace toreval::CommandTable
