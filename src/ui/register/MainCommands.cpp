#include "MainCommands.h"

#include "ui/about/DesktopTools.h"
#include "ui/about/TFrmAbout.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace toreval::MainCommands {

const QList<Command> &commands()
{
    static const QColor green(0x2e, 0x7d, 0x32), blue(0x15, 0x65, 0xc0), red(0xc6, 0x28, 0x28),
        olive(0x55, 0x6b, 0x2f), purple(0x6a, 0x1b, 0x9a), orange(0xef, 0x6c, 0x00), teal(0x00, 0x83, 0x8f),
        brown(0x8d, 0x6e, 0x63), slate(0x45, 0x5a, 0x64), indigo(0x28, 0x35, 0x93);
    static const QList<Command> table = {
        {101, "公司信息", nullptr, nullptr, {}},
        {102, "更改密码", nullptr, nullptr, {}},
        {103, "用户权限", nullptr, nullptr, {}},
        {104, "选项...", nullptr, nullptr, {}},
        {105, "资产分类", nullptr, nullptr, {}},
        {106, "自定义设置", nullptr, nullptr, {}},
        {107, "工作日志", nullptr, nullptr, {}},
        {201, "新增", nullptr, "+", green},
        {202, "修改", nullptr, "改", blue},
        {203, "删除", nullptr, "×", red},
        {204, "复制", nullptr, "复", olive},
        {205, "变更", nullptr, "变", purple},
        {206, "维修", nullptr, "修", orange},
        {207, "借用", nullptr, "借", teal},
        {208, "报废", nullptr, "废", brown},
        {209, "资产折旧", nullptr, nullptr, {}},
        {210, "历史资产", nullptr, nullptr, {}},
        {211, "批量更改资产类型", nullptr, nullptr, {}},
        {212, "显示字段列表", nullptr, nullptr, {}},
        {213, "保存当前设置", nullptr, nullptr, {}},
        {301, "导出", nullptr, nullptr, {}, QStyle::SP_DialogSaveButton},
        {302, "报表设计", nullptr, nullptr, {}},
        {303, "固定资产标签", nullptr, nullptr, {}},
        {304, "固定资产档案列表", nullptr, nullptr, {}},
        {305, "固定资产部门统计表", nullptr, nullptr, {}},
        {306, "固定资产档案卡", nullptr, nullptr, {}},
        {307, "固定资分类统计表", nullptr, nullptr, {}},
        {308, "固定资产详单", nullptr, nullptr, {}},
        {401, "统计", nullptr, nullptr, {}},
        {402, "资产变更查询", nullptr, nullptr, {}},
        {403, "资产维修统计", nullptr, nullptr, {}},
        {404, "资产借用查询", nullptr, nullptr, {}},
        {405, "资产明细查询统计", nullptr, nullptr, {}},
        {406, "资产附属配件统计", nullptr, nullptr, {}},
        {407, "资产文档资料统计", nullptr, nullptr, {}},
        {408, "固定资产年折旧表", nullptr, nullptr, {}},
        {501, "导入资产资料", nullptr, nullptr, {}},
        {502, "系统数据清理", nullptr, nullptr, {}},
        {503, "数据备份恢复", nullptr, nullptr, {}},
        {504, "压缩修复数据库", nullptr, nullptr, {}},
        {505, "连接网络数据库", nullptr, nullptr, {}},
        {901, "新增", nullptr, "+", green},
        {902, "修改", nullptr, "改", blue},
        {909, "归还", nullptr, "还", teal},
        {903, "删除", nullptr, "×", red},
        {904, "更名", nullptr, "名", slate},
        {905, "排序", nullptr, "序", slate},
        {906, "导出", nullptr, nullptr, {}, QStyle::SP_DialogSaveButton},
        {907, "显示字段列表", nullptr, nullptr, {}},
        {908, "保存当前设置", nullptr, nullptr, {}},
        {ReloginMenu, "重新登录", "miRelogin", nullptr, {}},
        {ReloginTool, "重新登录", "tbRelogin", "登", indigo},
        {Exit, "退出系统", "miExit", nullptr, {}},
        {Refresh, "刷新", "tbRefresh", nullptr, {}, QStyle::SP_BrowserReload},
        {Sort, "排序", "tbSort", "序", slate},
        {Close, "关闭", "tbClose", nullptr, {}, QStyle::SP_DialogCloseButton},
        {ClearEmptyRows, "清空导入空行", "miClearEmptyRows", nullptr, {}},
        {BatchType, "批量更改当前资产类型", "miBatchType", nullptr, {}},
    };
    return table;
}

const QList<Menu> &menus()
{
    static const QList<Menu> list = {
        {"mi100", "文件", {101, 102, 103, 0, 104, 105, 106, 107, 0, ReloginMenu, Exit}},
        {"mi200", "编辑", {201, 204, 202, 203, 0, 205, 206, 207, 208, 0, 209, 210, 212, 213}},
        {"mi300", "输出", {301, 302, 0, 303, 304, 305, 306, 307, 308}},
        {"mi400", "统计", {401, 0, 402, 403, 404, 405, 407, 406, 408}},
        {"mi500", "数据", {501, ClearEmptyRows, 502, 503, 0, 504, 505}},
    };
    return list;
}

QList<int> toolBarEntries()
{
    return {ReloginTool, Refresh, 0, 205, 206, 207, 208, 0, 201, 204, 202, 203, Sort, 0, Close};
}

QList<int> assetPopupEntries()
{
    return {201, 207, 202, 203, 0, 204, 205, 206, 0, 307, 212, 213, BatchType};
}

QList<int> recordEntries()
{
    return {901, 902, 909, 903, 904, 905, 906};
}

QIcon letterIcon(const QString &letter, const QColor &color)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QIcon iconOf(const Command &command)
{
    if (command.standardIcon >= 0)
        return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(command.standardIcon));
    if (command.letter)
        return letterIcon(QString::fromUtf8(command.letter), command.color);
    return QIcon();
}

void addToolAndHelpMenus(QMenuBar *bar, QWidget *window)
{
    QMenu *tools = bar->addMenu(QObject::tr("工具"));
    tools->setObjectName(QStringLiteral("miTools"));
    QAction *calc = tools->addAction(QObject::tr("计算器"));
    calc->setObjectName(QStringLiteral("miCalculator"));
    QObject::connect(calc, &QAction::triggered, window, [window] { DesktopTools::startCalculator(window); });
    QAction *notes = tools->addAction(QObject::tr("笔记本"));
    notes->setObjectName(QStringLiteral("miNotepad"));
    QObject::connect(notes, &QAction::triggered, window, [window] { DesktopTools::startTextEditor(window); });

    QMenu *help = bar->addMenu(QObject::tr("帮助"));
    help->setObjectName(QStringLiteral("miHelp"));
    QAction *helpFile = help->addAction(QObject::tr("帮助文件"));
    helpFile->setObjectName(QStringLiteral("miHelpFile"));
    helpFile->setShortcut(QKeySequence::HelpContents);
    QObject::connect(helpFile, &QAction::triggered, window, [] { DesktopTools::openHelpPage(QStringLiteral("help")); });
    QAction *faq = help->addAction(QObject::tr("常见问题"));
    faq->setObjectName(QStringLiteral("miFaq"));
    QObject::connect(faq, &QAction::triggered, window, [] { DesktopTools::openHelpPage(QStringLiteral("help"), QStringLiteral("faq")); });
    help->addSeparator();
    QAction *readme = help->addAction(QObject::tr("自述文件"));
    readme->setObjectName(QStringLiteral("miReadme"));
    QObject::connect(readme, &QAction::triggered, window, [] { DesktopTools::openHelpPage(QStringLiteral("readme")); });
    QAction *news = help->addAction(QObject::tr("最新功能"));
    news->setObjectName(QStringLiteral("miWhatsNew"));
    QObject::connect(news, &QAction::triggered, window, [] { DesktopTools::openHelpPage(QStringLiteral("whatisnew")); });
    help->addSeparator();
    QAction *about = help->addAction(QObject::tr("关于我们"));
    about->setObjectName(QStringLiteral("miAbout"));
    QObject::connect(about, &QAction::triggered, window, [window] { TFrmAbout::Execute(window); });
}

} // namespace toreval::MainCommands
