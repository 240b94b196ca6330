#include "TFrmMain.h"

#include "core/AppPaths.h"
#include "core/DisplayFormat.h"
#include "core/EmptyDate.h"
#include "core/Product.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "ui/about/DesktopTools.h"
#include "ui/about/TFrmAbout.h"
#include "ui/common/AssetColumns.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TDLGenterCaption.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/reference/TfrmRowArrangeGl.h"
#include "ui/reports/ReportCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace toreval {

namespace {

TFrmMain *g_main = nullptr;
QDate g_today;

QHash<int, TFrmMain::CommandHandler> &handlers()
{
    static QHash<int, TFrmMain::CommandHandler> h;
    return h;
}
TFrmMain::AdvancedSearch &advancedSearch()
{
    static TFrmMain::AdvancedSearch s;
    return s;
}
TFrmMain::ReloginHandler &reloginHandler()
{
    static TFrmMain::ReloginHandler h;
    return h;
}

// Search fields of the search bar: index -> column.
const char *const kSearchColumns[] = {nullptr,     "f_code",   "f_name",    "f_spec", "f_factory",
                                      "f_GBcode", "f_memo1", "f_address", "f_memo2"};

struct ListType
{
    const char *caption;
    const char *codeType; // t_code kind, or null for the methods
    const char *column;   // asset column filtered
};
const ListType kListTypes[] = {
    {"使用部门", "usedept", "F_useDept"}, {"使用情况", "usestate", "F_useState"}, {"保管人员", "user", "F_user"},
    {"增加方式", "addtype", "F_addType"}, {"折旧方法", nullptr, "F_Method"},
};

QList<GridColumn> defaultAssetColumns()
{
    QList<GridColumn> cols = assetListColumns();
    for (int i = 1; i <= 6; ++i)
        cols << GridColumn(QStringLiteral("F_ZF%1").arg(i), QString(), 90);
    for (int i = 1; i <= 3; ++i)
        cols << GridColumn(QStringLiteral("F_SZ%1").arg(i), QString(), 90);
    for (int i = 1; i <= 3; ++i)
        cols << GridColumn(QStringLiteral("F_RQ%1").arg(i), QString(), 90);
    return cols;
}

QList<GridColumn> columnsOf(const char *const (*fields)[2], int n)
{
    QList<GridColumn> cols;
    for (int i = 0; i < n; ++i)
        cols << GridColumn(QString::fromUtf8(fields[i][0]), QString::fromUtf8(fields[i][1]), 90);
    return cols;
}

QList<GridColumn> defaultRecordColumns(int tab)
{
    static const char *const acc[][2] = {{"F_code", "配件编号"}, {"F_name", "配件名称"}, {"F_spec", "型号规格"},
                                         {"F_address", "产地"},  {"F_unit", "单位"},     {"F_amount", "数量"},
                                         {"F_price", "单价"},    {"F_totalprice", "金额"}, {"F_memo1", "备注"}};
    static const char *const doc[][2] = {{"F_FileDate", "文件日期"}, {"F_FileType", "文件类型"},
                                         {"F_FileName", "文档名称"}, {"F_empName", "管理人员"},
                                         {"F_Address", "存放位置"},  {"F_memo1", "主要内容"},
                                         {"F_memo2", "备注信息"}};
    static const char *const chg[][2] = {
        {"F_BGmem", "变更原因"},          {"F_BGdate", "变更日期"},         {"F_user", "原保管员"},
        {"F_BGuser", "变更后保管员"},     {"F_useDept", "原使用部门"},      {"F_BGuseDept", "变更后使用部门"},
        {"F_useState", "原使用情况"},     {"F_Address", "原存放地点"},      {"F_BGaddress", "变更后存放地点"},
        {"F_BGuseState", "变更后使用情况"}, {"F_OriginValue", "原值"},       {"F_BGoriginValue", "变更后原值"},
        {"F_amount", "原数量"},           {"F_BGamount", "变更后数量"},     {"F_QTmem", "其他变更信息"},
        {"F_STemp", "申请人"},            {"F_PZemp", "批准人"},            {"F_Memo1", "备注"}};
    static const char *const rep[][2] = {{"F_sendDate", "送修日期"}, {"F_memo1", "故障描述"},
                                         {"F_wxDate", "维修日期"},   {"F_wxPrice", "维修费用"},
                                         {"F_memo2", "修理描述"},    {"F_memo3", "备注"},
                                         {"F_STemp", "申请人"},      {"F_PZemp", "批准人"}};
    static const char *const loan[][2] = {{"F_user", "借出人"},      {"F_useDept", "借出部门"},
                                          {"F_JYname", "借用人"},    {"F_JYdept", "借用部门"},
                                          {"F_JYdate", "借用日期"},  {"F_NHdate", "拟还日期"},
                                          {"F_amount", "数量"},      {"F_empname", "批准人"},
                                          {"F_memo1", "备注"},       {"F_GHdate", "归还日期"},
                                          {"F_empname1", "经手人"},  {"F_memo2", "归还备注"}};
    switch (tab) {
    case 1:
        return columnsOf(acc, int(std::size(acc)));
    case 3:
        return columnsOf(doc, int(std::size(doc)));
    case 5:
        return columnsOf(chg, int(std::size(chg)));
    case 6:
        return columnsOf(rep, int(std::size(rep)));
    case 7:
        return columnsOf(loan, int(std::size(loan)));
    }
    return {};
}

QString layoutKeyOf(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("detail1");
    case 3:
        return QStringLiteral("detail3");
    case 5:
        return QStringLiteral("detail4");
    case 6:
        return QStringLiteral("detail5");
    case 7:
        return QStringLiteral("detail6");
    }
    return QString();
}

QString sheetNameOf(int tab)
{
    switch (tab) {
    case 1:
        return QObject::tr("附属配件");
    case 3:
        return QObject::tr("文档信息");
    case 5:
        return QObject::tr("变更记录");
    case 6:
        return QObject::tr("维修记录");
    case 7:
        return QObject::tr("借用记录");
    }
    return QString();
}

QIcon stdIcon(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

// Small drawn icons for the commands that have no standard one.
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

} // namespace

// ---------------------------------------------------------------- creation

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProductName() + ProductVersion());
    resize(808, 580);

    buildActions();
    buildMenus();
    buildToolbar();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(3);
    buildSearchBar(central, layout);
    buildBody(central, layout);
    setCentralWidget(central);
    buildStatusBar();
    buildShortcuts();
    connectCommands();

    m_queryTimer = new QTimer(this);
    m_queryTimer->setSingleShot(true);
    connect(m_queryTimer, &QTimer::timeout, this, &TFrmMain::RunAssetQuery);

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        m_panels[3]->setText(QLatin1Char(' ') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    });
    m_clock->start();
    // Report templates read the asset list as frxMain and the records as frxDetail1-6.
    BindMainReportSources(this);
    DispFormPos(this, 0);
}

TFrmMain::~TFrmMain()
{
    if (g_main == this)
        g_main = nullptr;
}

TFrmMain *TFrmMain::instance()
{
    return g_main;
}

void TFrmMain::setCommandHandler(int no, CommandHandler handler)
{
    if (handler)
        handlers().insert(no, std::move(handler));
    else
        handlers().remove(no);
}

void TFrmMain::setAdvancedSearch(AdvancedSearch search)
{
    advancedSearch() = std::move(search);
}

void TFrmMain::setReloginHandler(ReloginHandler handler)
{
    reloginHandler() = std::move(handler);
}

void TFrmMain::setToday(const QDate &date)
{
    g_today = date;
}

QDate TFrmMain::today()
{
    return g_today.isValid() ? g_today : QDate::currentDate();
}

bool TFrmMain::backupAppliesOn(int mode, const QDate &date)
{
    return mode == 1 || (mode == 2 && date.dayOfWeek() == Qt::Monday) || (mode == 3 && date.day() == 1);
}

QAction *TFrmMain::makeAction(int no, const QString &caption, const QString &objectName)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(objectName.isEmpty() ? QStringLiteral("Action%1").arg(no) : objectName);
    if (no > 0)
        m_actions.insert(no, a);
    return a;
}

void TFrmMain::buildActions()
{
    const struct
    {
        int no;
        const char *caption;
    } commands[] = {
        {101, "公司信息"},         {102, "更改密码"},         {103, "用户权限"},         {104, "选项..."},
        {105, "资产分类"},         {106, "自定义设置"},       {107, "工作日志"},         {201, "新增"},
        {202, "修改"},             {203, "删除"},             {204, "复制"},             {205, "变更"},
        {206, "维修"},             {207, "借用"},             {208, "报废"},             {209, "资产折旧"},
        {210, "历史资产"},         {211, "批量更改资产类型"}, {212, "显示字段列表"},     {213, "保存当前设置"},
        {301, "导出"},             {302, "报表设计"},         {303, "固定资产标签"},     {304, "固定资产档案列表"},
        {305, "固定资产部门统计表"}, {306, "固定资产档案卡"}, {307, "固定资分类统计表"}, {308, "固定资产详单"},
        {401, "统计"},             {402, "资产变更查询"},     {403, "资产维修统计"},     {404, "资产借用查询"},
        {405, "资产明细查询统计"}, {406, "资产附属配件统计"}, {407, "资产文档资料统计"}, {408, "固定资产年折旧表"},
        {501, "导入资产资料"},     {502, "系统数据清理"},     {503, "数据备份恢复"},     {504, "压缩修复数据库"},
        {505, "连接网络数据库"},   {901, "新增"},             {902, "修改"},             {909, "归还"},
        {903, "删除"},             {904, "更名"},             {905, "排序"},             {906, "导出"},
        {907, "显示字段列表"},     {908, "保存当前设置"},
    };
    for (const auto &c : commands)
        makeAction(c.no, tr(c.caption));

    action(201)->setIcon(letterIcon(QStringLiteral("+"), QColor(0x2e, 0x7d, 0x32)));
    action(202)->setIcon(letterIcon(QStringLiteral("改"), QColor(0x15, 0x65, 0xc0)));
    action(203)->setIcon(letterIcon(QStringLiteral("×"), QColor(0xc6, 0x28, 0x28)));
    action(204)->setIcon(letterIcon(QStringLiteral("复"), QColor(0x55, 0x6b, 0x2f)));
    action(205)->setIcon(letterIcon(QStringLiteral("变"), QColor(0x6a, 0x1b, 0x9a)));
    action(206)->setIcon(letterIcon(QStringLiteral("修"), QColor(0xef, 0x6c, 0x00)));
    action(207)->setIcon(letterIcon(QStringLiteral("借"), QColor(0x00, 0x83, 0x8f)));
    action(208)->setIcon(letterIcon(QStringLiteral("废"), QColor(0x8d, 0x6e, 0x63)));
    action(301)->setIcon(stdIcon(QStyle::SP_DialogSaveButton));
    action(901)->setIcon(action(201)->icon());
    action(902)->setIcon(action(202)->icon());
    action(903)->setIcon(action(203)->icon());
    action(909)->setIcon(letterIcon(QStringLiteral("还"), QColor(0x00, 0x83, 0x8f)));
    action(904)->setIcon(letterIcon(QStringLiteral("名"), QColor(0x45, 0x5a, 0x64)));
    action(905)->setIcon(letterIcon(QStringLiteral("序"), QColor(0x45, 0x5a, 0x64)));
    action(906)->setIcon(stdIcon(QStyle::SP_DialogSaveButton));

    m_actReloginMenu = makeAction(0, tr("重新登录"), QStringLiteral("miRelogin"));
    m_actReloginTool = makeAction(0, tr("重新登录"), QStringLiteral("tbRelogin"));
    m_actReloginTool->setIcon(stdIcon(QStyle::SP_BrowserReload).isNull() ? letterIcon("登", Qt::darkBlue)
                                                                           : letterIcon(QStringLiteral("登"), QColor(0x28, 0x35, 0x93)));
    m_actExit = makeAction(0, tr("退出系统"), QStringLiteral("miExit"));
    m_actRefresh = makeAction(0, tr("刷新"), QStringLiteral("tbRefresh"));
    m_actRefresh->setIcon(stdIcon(QStyle::SP_BrowserReload));
    m_actSort = makeAction(0, tr("排序"), QStringLiteral("tbSort"));
    m_actSort->setIcon(action(905)->icon());
    m_actClose = makeAction(0, tr("关闭"), QStringLiteral("tbClose"));
    m_actClose->setIcon(stdIcon(QStyle::SP_DialogCloseButton));
    m_actClearEmpty = makeAction(0, tr("清空导入空行"), QStringLiteral("miClearEmptyRows"));
    m_actBatchType = makeAction(0, tr("批量更改当前资产类型"), QStringLiteral("miBatchType"));
}

void TFrmMain::buildMenus()
{
    auto add = [this](QMenu *menu, const QList<int> &entries) {
        for (int no : entries) {
            if (no == 0)
                menu->addSeparator();
            else
                menu->addAction(action(no));
        }
    };
    QMenuBar *bar = menuBar();
    QMenu *m100 = bar->addMenu(tr("文件"));
    m100->setObjectName(QStringLiteral("mi100"));
    add(m100, {101, 102, 103, 0, 104, 105, 106, 107, 0});
    m100->addAction(m_actReloginMenu);
    m100->addAction(m_actExit);

    QMenu *m200 = bar->addMenu(tr("编辑"));
    m200->setObjectName(QStringLiteral("mi200"));
    add(m200, {201, 204, 202, 203, 0, 205, 206, 207, 208, 0, 209, 210, 212, 213});

    QMenu *m300 = bar->addMenu(tr("输出"));
    m300->setObjectName(QStringLiteral("mi300"));
    add(m300, {301, 302, 0, 303, 304, 305, 306, 307, 308});

    QMenu *m400 = bar->addMenu(tr("统计"));
    m400->setObjectName(QStringLiteral("mi400"));
    add(m400, {401, 0, 402, 403, 404, 405, 407, 406, 408});

    QMenu *m500 = bar->addMenu(tr("数据"));
    m500->setObjectName(QStringLiteral("mi500"));
    m500->addAction(action(501));
    m500->addAction(m_actClearEmpty);
    add(m500, {502, 503, 0, 504, 505});

    QMenu *view = bar->addMenu(tr("视图"));
    view->setObjectName(QStringLiteral("miView"));
    m_actViewToolbar = view->addAction(tr("工具栏"));
    m_actViewToolbar->setObjectName(QStringLiteral("miViewToolbar"));
    m_actViewTree = view->addAction(tr("导航树"));
    m_actViewTree->setObjectName(QStringLiteral("miViewTree"));
    m_actViewStatus = view->addAction(tr("状态栏"));
    m_actViewStatus->setObjectName(QStringLiteral("miViewStatus"));
    for (QAction *a : {m_actViewToolbar, m_actViewTree, m_actViewStatus}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    QMenu *tools = bar->addMenu(tr("工具"));
    tools->setObjectName(QStringLiteral("miTools"));
    QAction *calc = tools->addAction(tr("计算器"));
    calc->setObjectName(QStringLiteral("miCalculator"));
    connect(calc, &QAction::triggered, this, [this] { DesktopTools::startCalculator(this); });
    QAction *notes = tools->addAction(tr("笔记本"));
    notes->setObjectName(QStringLiteral("miNotepad"));
    connect(notes, &QAction::triggered, this, [this] { DesktopTools::startTextEditor(this); });

    QMenu *help = bar->addMenu(tr("帮助"));
    help->setObjectName(QStringLiteral("miHelp"));
    QAction *helpFile = help->addAction(tr("帮助文件"));
    helpFile->setObjectName(QStringLiteral("miHelpFile"));
    helpFile->setShortcut(QKeySequence::HelpContents);
    connect(helpFile, &QAction::triggered, this, [] { DesktopTools::openHelpPage(QStringLiteral("help")); });
    QAction *faq = help->addAction(tr("常见问题"));
    faq->setObjectName(QStringLiteral("miFaq"));
    help->addSeparator();
    QAction *readme = help->addAction(tr("自述文件"));
    readme->setObjectName(QStringLiteral("miReadme"));
    connect(readme, &QAction::triggered, this, [] { DesktopTools::openHelpPage(QStringLiteral("readme")); });
    QAction *news = help->addAction(tr("最新功能"));
    news->setObjectName(QStringLiteral("miWhatsNew"));
    connect(news, &QAction::triggered, this, [] { DesktopTools::openHelpPage(QStringLiteral("whatisnew")); });
    help->addSeparator();
    QAction *about = help->addAction(tr("关于我们"));
    about->setObjectName(QStringLiteral("miAbout"));
    connect(about, &QAction::triggered, this, [this] { TFrmAbout::Execute(this); });
}

void TFrmMain::buildToolbar()
{
    m_toolbar = addToolBar(tr("工具栏"));
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->addAction(m_actReloginTool);
    m_toolbar->addAction(m_actRefresh);
    m_toolbar->addSeparator();
    for (int no : {205, 206, 207, 208})
        m_toolbar->addAction(action(no));
    m_toolbar->addSeparator();
    for (int no : {201, 204, 202, 203})
        m_toolbar->addAction(action(no));
    m_toolbar->addAction(m_actSort);
    m_toolbar->addSeparator();
    m_toolbar->addAction(m_actClose);
}

void TFrmMain::buildSearchBar(QWidget *parent, QVBoxLayout *layout)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("pnlSearch"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    m_btnTree = new QToolButton(bar);
    m_btnTree->setObjectName(QStringLiteral("SpeedButton1"));
    m_btnTree->setAutoRaise(true);
    m_btnTree->setIcon(stdIcon(QStyle::SP_FileDialogListView));
    m_btnTree->setToolTip(tr("显示或隐藏导航树"));
    h->addWidget(m_btnTree);
    m_chkScrapped = new QCheckBox(tr("包含已报废"), bar);
    m_chkScrapped->setObjectName(QStringLiteral("CheckBox1"));
    h->addWidget(m_chkScrapped);
    h->addSpacing(12);
    auto *l1 = new QLabel(tr("搜索(&V)"), bar);
    l1->setObjectName(QStringLiteral("Label1"));
    h->addWidget(l1);
    m_cbbField = new QComboBox(bar);
    m_cbbField->setObjectName(QStringLiteral("ComboBox1"));
    m_cbbField->addItems({tr("--未选择--"), tr("资产编号"), tr("资产名称"), tr("规格型号"), tr("制造厂家"),
                          tr("国标编码"), tr("详细配置"), tr("存放地点"), tr("备注信息")});
    m_cbbField->setMinimumWidth(110);
    l1->setBuddy(m_cbbField);
    h->addWidget(m_cbbField);
    auto *l2 = new QLabel(tr("值(&V)"), bar);
    l2->setObjectName(QStringLiteral("Label2"));
    h->addWidget(l2);
    m_edtValue = new QLineEdit(bar);
    m_edtValue->setObjectName(QStringLiteral("Edit1"));
    m_edtValue->setClearButtonEnabled(true);
    m_edtValue->setMinimumWidth(160);
    m_edtValue->setProperty("imeChinese", true);
    l2->setBuddy(m_edtValue);
    h->addWidget(m_edtValue, 1);
    m_btnFind = new QPushButton(tr("查找(F3)"), bar);
    m_btnFind->setObjectName(QStringLiteral("BitBtn1"));
    m_btnFind->setIcon(stdIcon(QStyle::SP_FileDialogContentsView));
    h->addWidget(m_btnFind);
    m_btnAdvanced = new QToolButton(bar);
    m_btnAdvanced->setObjectName(QStringLiteral("SpeedButton2"));
    m_btnAdvanced->setText(tr("高级查找..."));
    m_btnAdvanced->setCheckable(true);
    m_btnAdvanced->setToolButtonStyle(Qt::ToolButtonTextOnly);
    h->addWidget(m_btnAdvanced);
    layout->addWidget(bar);

    connect(m_edtValue, &QLineEdit::textChanged, this, [this] { scheduleQuery(200); });
    connect(m_edtValue, &QLineEdit::returnPressed, this, [this] { scheduleQuery(0); });
    connect(m_btnFind, &QPushButton::clicked, this, &TFrmMain::RunAssetQuery);
    connect(m_chkScrapped, &QCheckBox::clicked, this, &TFrmMain::RunAssetQuery);
    connect(m_btnAdvanced, &QToolButton::clicked, this, &TFrmMain::onAdvancedSearchToggled);
    connect(m_btnTree, &QToolButton::clicked, this, [this] { m_actViewTree->trigger(); });
}

void TFrmMain::buildBody(QWidget *parent, QVBoxLayout *layout)
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, parent);
    m_mainSplitter->setObjectName(QStringLiteral("Splitter1"));
    m_mainSplitter->setChildrenCollapsible(false);

    m_nav = new QTabWidget(m_mainSplitter);
    m_nav->setObjectName(QStringLiteral("rpcZClist"));
    m_nav->setTabPosition(QTabWidget::South);
    m_nav->setMinimumWidth(140);

    auto *itemsPage = new QWidget;
    itemsPage->setObjectName(QStringLiteral("RzTabSheet2"));
    auto *iv = new QVBoxLayout(itemsPage);
    iv->setContentsMargins(2, 2, 2, 2);
    m_items = new QTreeWidget(itemsPage);
    m_items->setObjectName(QStringLiteral("vleList"));
    m_items->setColumnCount(2);
    m_items->setRootIsDecorated(false);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setHeaderLabels({QString(), tr("使用部门")});
    m_items->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_items->header()->setStretchLastSection(true);
    m_items->setAlternatingRowColors(true);
    iv->addWidget(m_items, 1);
    m_cbbListType = new QComboBox(itemsPage);
    m_cbbListType->setObjectName(QStringLiteral("cbbListType"));
    for (const ListType &t : kListTypes)
        m_cbbListType->addItem(tr(t.caption));
    iv->addWidget(m_cbbListType);

    auto *treePage = new QWidget;
    treePage->setObjectName(QStringLiteral("RzTabSheet1"));
    auto *tv = new QVBoxLayout(treePage);
    tv->setContentsMargins(2, 2, 2, 2);
    m_tree = new QTreeWidget(treePage);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->addWidget(m_tree);

    m_nav->addTab(itemsPage, tr(" 项    目 "));
    m_nav->addTab(treePage, tr(" 资产分类  "));
    m_nav->setCurrentWidget(treePage);

    auto *right = new QSplitter(Qt::Vertical, m_mainSplitter);
    right->setObjectName(QStringLiteral("Splitter2"));
    right->setChildrenCollapsible(false);
    auto *gridPane = new QWidget(right);
    auto *gv = new QVBoxLayout(gridPane);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->setSpacing(1);
    m_grid = new DataGrid(gridPane);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setLayoutKey(QStringLiteral("assetmain"));
    m_grid->setColumns(defaultAssetColumns());
    m_grid->setMemoClickRule(DataGrid::MemoMarkerOnly);
    m_grid->setHighlightWhenTrue(QStringLiteral("F_delFlag"), QColor(Qt::red),
                                 QApplication::palette().color(QPalette::Button));
    gv->addWidget(m_grid, 1);
    m_lblCount = new QLabel(tr("资产数：0 条"), gridPane);
    m_lblCount->setObjectName(QStringLiteral("lblZCnum"));
    m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gv->addWidget(m_lblCount);
    buildRecordTabs(right);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);

    m_mainSplitter->addWidget(m_nav);
    m_mainSplitter->addWidget(right);
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);
    m_mainSplitter->setSizes({168, 640});
    layout->addWidget(m_mainSplitter, 1);

    // The asset grid's pop-up menu.
    QMenu *menu = m_grid->popupMenu();
    menu->clear();
    for (int no : {201, 207, 202, 203, 0, 204, 205, 206, 0, 307, 212, 213}) {
        if (no == 0)
            menu->addSeparator();
        else
            menu->addAction(action(no));
    }
    menu->addAction(m_actBatchType);

    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { onCurrentAssetChanged(); });
    connect(m_grid, &DataGrid::opened, this, [this] { onCurrentAssetChanged(); });
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { runCommand(202); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { scheduleQuery(0); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this] { scheduleQuery(0); });
    connect(m_items, &QTreeWidget::itemClicked, this, [this] { scheduleQuery(0); });
    connect(m_items, &QTreeWidget::itemActivated, this, [this] { scheduleQuery(0); });
    connect(m_cbbListType, &QComboBox::currentIndexChanged, this, [this] { FillItemList(true); });
    connect(m_nav, &QTabWidget::currentChanged, this, [this] {
        if (m_listRun)
            scheduleQuery(0);
    });
}

void TFrmMain::buildRecordTabs(QSplitter *rightSplitter)
{
    auto *pane = new QWidget(rightSplitter);
    pane->setObjectName(QStringLiteral("pnlRecords"));
    auto *h = new QHBoxLayout(pane);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_tabList = new QListWidget(pane);
    m_tabList->setObjectName(QStringLiteral("ListView1"));
    m_tabList->setFixedWidth(100);
    m_tabList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const char *const entries[] = {"附    件", "图    片", "文    档", "备    注", "变    更", "维    修", "借    用"};
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon,           QStyle::SP_DesktopIcon,
                                            QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView,
                                            QStyle::SP_BrowserReload,      QStyle::SP_MessageBoxWarning,
                                            QStyle::SP_ArrowRight};
    for (int i = 0; i < 7; ++i)
        m_tabList->addItem(new QListWidgetItem(stdIcon(icons[i]), tr(entries[i])));
    h->addWidget(m_tabList);

    auto *v = new QVBoxLayout;
    v->setSpacing(1);
    m_recordToolbar = new QToolBar(pane);
    m_recordToolbar->setObjectName(QStringLiteral("ToolBar2"));
    m_recordToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_recordToolbar->setIconSize(QSize(16, 16));
    for (int no : {901, 902, 909, 903, 904, 905, 906})
        m_recordToolbar->addAction(action(no));
    v->addWidget(m_recordToolbar);

    m_recordMenu = new QMenu(this);
    m_recordMenu->setObjectName(QStringLiteral("PopupMenu2"));
    for (int no : {901, 902, 909, 903, 904, 905, 906})
        m_recordMenu->addAction(action(no));
    m_recordMenu->addSeparator();
    m_recordMenu->addAction(action(907));
    m_recordMenu->addAction(action(908));

    m_pages = new QStackedWidget(pane);
    m_pages->setObjectName(QStringLiteral("rpcList"));
    for (int tab = 1; tab <= 7; ++tab) {
        if (tab == 2) {
            m_pictures = new QListWidget;
            m_pictures->setObjectName(QStringLiteral("ListView2"));
            m_pictures->setViewMode(QListView::IconMode);
            m_pictures->setIconSize(QSize(80, 80));
            m_pictures->setGridSize(QSize(90, 120));
            m_pictures->setResizeMode(QListView::Adjust);
            m_pictures->setMovement(QListView::Static);
            connect(m_pictures, &QListWidget::itemDoubleClicked, this, [this] { runCommand(902); });
            m_pages->addWidget(m_pictures);
            continue;
        }
        if (tab == 4) {
            m_memo = new QPlainTextEdit;
            m_memo->setObjectName(QStringLiteral("DBMemo1"));
            m_memo->setReadOnly(true);
            m_pages->addWidget(m_memo);
            continue;
        }
        auto *grid = new DataGrid;
        grid->setObjectName(QStringLiteral("DBGridEh%1").arg(tab == 1 ? 2 : tab == 3 ? 3 : tab == 5 ? 4 : tab == 6 ? 5 : 6));
        grid->setLayoutKey(layoutKeyOf(tab));
        grid->setColumns(defaultRecordColumns(tab));
        // Accessories, documents and repairs sort by a title click, memo columns excepted.
        grid->setTitleClickSorting(tab == 1 || tab == 3 || tab == 6);
        grid->setMemoClickRule(DataGrid::MemoNoReaction);
        m_recordGrids[tab] = grid;
        connect(grid, &DataGrid::rowDoubleClicked, this, [this] { runCommand(902); });
        QMenu *menu = grid->popupMenu();
        menu->clear();
        if (tab == 7) {
            // The loans grid carries the asset grid's pop-up menu.
            for (QAction *a : m_grid->popupMenu()->actions())
                menu->addAction(a);
        } else {
            for (QAction *a : m_recordMenu->actions())
                menu->addAction(a);
        }
        if (tab == 7) {
            auto *page = new QWidget;
            auto *pv = new QVBoxLayout(page);
            pv->setContentsMargins(0, 0, 0, 0);
            pv->setSpacing(1);
            m_chkReturned = new QCheckBox(tr("包含已归还"), page);
            m_chkReturned->setObjectName(QStringLiteral("CheckBox2"));
            pv->addWidget(m_chkReturned);
            grid->setParent(page);
            pv->addWidget(grid, 1);
            m_pages->addWidget(page);
            connect(m_chkReturned, &QCheckBox::clicked, this, [this] {
                m_recordOpen[7] = false;
                openRecordQuery(7);
            });
        } else {
            m_pages->addWidget(grid);
        }
    }
    v->addWidget(m_pages, 1);
    h->addLayout(v, 1);
    connect(m_tabList, &QListWidget::currentRowChanged, this, &TFrmMain::onTabSelected);
}

void TFrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[] = {60, 80, 100, 140, 0};
    const char *const texts[] = {" 当前用户", "", " 当前日期时间", "", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(tr(texts[i]), bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        if (widths[i] > 0) {
            m_panels[i]->setMinimumWidth(widths[i]);
            bar->addWidget(m_panels[i]);
        } else {
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bar->addPermanentWidget(m_panels[i], 1);
        }
    }
    m_panels[4]->setText(ProductName() + tr("  技术支持：") + PublisherName() + QStringLiteral("  "));
    updateStatusBar();
}

void TFrmMain::updateStatusBar()
{
    m_panels[1]->setText(QLatin1Char(' ') + LoginState::instance().CurrentOperator);
    m_panels[3]->setText(QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFrmMain::buildShortcuts()
{
    // Shortcuts run their command only while it is visible (the operator
    // holds its right). Delete deletes an asset only from the asset grid:
    // inside a text field it edits the text.
    auto bind = [this](const QKeySequence &keys, int no, QWidget *scope, Qt::ShortcutContext ctx) {
        auto *s = new QShortcut(keys, scope);
        s->setContext(ctx);
        connect(s, &QShortcut::activated, this, [this, no] { runCommand(no); });
        return s;
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_A), 201, this, Qt::WindowShortcut)->setObjectName("scNew");
    bind(QKeySequence(Qt::CTRL | Qt::Key_E), 202, this, Qt::WindowShortcut)->setObjectName("scModify");
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), 203, this, Qt::WindowShortcut)->setObjectName("scDelete");
    bind(QKeySequence(Qt::Key_Delete), 203, m_grid, Qt::WidgetWithChildrenShortcut)->setObjectName("scDeleteKey");
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("scClose"));
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setObjectName(QStringLiteral("scFind"));
    connect(f3, &QShortcut::activated, this, &TFrmMain::RunAssetQuery);
}

void TFrmMain::connectCommands()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const int no = it.key();
        connect(it.value(), &QAction::triggered, this, [this, no] {
            if (no >= 901)
                runRecordCommand(no);
            else
                runCommand(no);
        });
    }
    connect(m_actExit, &QAction::triggered, this, &QWidget::close);
    connect(m_actClose, &QAction::triggered, this, &QWidget::close);
    connect(m_actRefresh, &QAction::triggered, this, &TFrmMain::Refresh);
    connect(m_actSort, &QAction::triggered, this, &TFrmMain::SortAssetGrid);
    connect(m_actClearEmpty, &QAction::triggered, this, &TFrmMain::ClearEmptyImportedRows);
    connect(m_actBatchType, &QAction::triggered, this, [this] {
        if (action(202)->isVisible())
            BatchChangeCategory();
    });
    connect(m_actReloginMenu, &QAction::triggered, this, [this] {
        if (reloginHandler())
            reloginHandler()(this);
    });
    connect(m_actReloginTool, &QAction::triggered, this, [this] {
        if (reloginHandler())
            reloginHandler()(this);
        RunAssetQuery();
    });
    connect(m_actViewToolbar, &QAction::toggled, m_toolbar, &QWidget::setVisible);
    connect(m_actViewStatus, &QAction::toggled, statusBar(), &QWidget::setVisible);
    connect(m_actViewTree, &QAction::toggled, this, [this](bool on) { m_nav->setVisible(on); });
    // The pop-up's batch item follows the visibility of "修改".
    connect(action(202), &QAction::changed, this, [this] { m_actBatchType->setVisible(action(202)->isVisible()); });
}

// ---------------------------------------------------------------- show and close

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_initialised)
        QTimer::singleShot(0, this, &TFrmMain::initialiseOnShow);
}

void TFrmMain::ReloadCategoryTree()
{
    if (TdmData *dm = dmData; dm && dm->database()) {
        dm->LoadCategoryTree(m_tree, tr("资产类型"), QStringLiteral("type"));
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) {
            root->setExpanded(true);
            m_tree->setCurrentItem(root);
        }
    }
    RunAssetQuery();
}

void TFrmMain::initialiseOnShow()
{
    if (m_initialised)
        return;
    m_initialised = true;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    setWindowTitle(ProductName() + ProductVersion());
    updateStatusBar();
    TdmData *dm = dmData;
    if (dm && dm->database()) {
        dm->LoadCategoryTree(m_tree, tr("资产类型"), QStringLiteral("type"));
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) {
            root->setExpanded(true);
            m_tree->setCurrentItem(root);
        }
        {
            const QSignalBlocker block(m_cbbListType);
            m_cbbListType->setCurrentIndex(0);
        }
        FillItemList(false);
        m_backupMode = dm->settings().readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0);
        LoginState::instance().BackupMode = m_backupMode;
        if (backupAppliesOn(m_backupMode, today()))
            dm->AutoBackup();
        dm->LoadGridLayout(m_grid, QStringLiteral("assetmain"));
        ApplyGridOptions();
        for (int tab : {1, 3, 5, 6, 7})
            dm->LoadGridLayout(m_recordGrids[tab], layoutKeyOf(tab));
        LoginState::instance().ShowReminders =
            dm->settings().readBool(QStringLiteral("set"), QStringLiteral("awokeflag"), false);
        if (LoginState::instance().ShowReminders && handlers().contains(kReminderHook))
            handlers().value(kReminderHook)(this);
    }
    m_tabList->setCurrentRow(0);
    updateCountLabel();
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    const QString question = tr("真的要退出“%1”软件吗？").arg(ProductName());
    if (ShowMess(question, MsgQuestion) != AnswerYes) {
        event->ignore();
        return;
    }
    m_pictures->clear();
    if (backupAppliesOn(m_backupMode, today()) && dmData && dmData->database()) {
        if (ShowMess(tr("软件关闭，要备份当前数据吗？"), MsgQuestion) == AnswerYes)
            dmData->AutoBackup();
    }
    m_clock->stop();
    event->accept();
}

// ---------------------------------------------------------------- the asset list

void TFrmMain::scheduleQuery(int delayMs)
{
    m_queryTimer->start(delayMs);
}

void TFrmMain::setAdvancedSearchDown(bool down)
{
    m_btnAdvanced->setChecked(down);
    m_btnAdvanced->setStyleSheet(down ? QStringLiteral("color: red;") : QString());
}

void TFrmMain::RunAssetQuery()
{
    m_queryTimer->stop();
    if (m_btnAdvanced->isChecked())
        setAdvancedSearchDown(false);
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;

    const ScopeCriteria scope = LoginState::instance().scopeCriteria(QStringLiteral("F_useDept"));
    QString sql = QStringLiteral("select * from t_Assets where (1=1) ") + scope.clause();
    QVariantList values = scope.values();

    const int field = m_cbbField->currentIndex();
    if (field >= 1 && field <= 8) {
        // The typed value is matched literally: quotes, '%' and '_' just work.
        sql += QStringLiteral("and %1 like ?").arg(QString::fromLatin1(kSearchColumns[field])) +
               Dialect::likeEscapeClause();
        values << QStringLiteral("%") + Dialect::escapeLike(m_edtValue->text().trimmed()) + QStringLiteral("%");
    }

    if (m_nav->currentIndex() == 1) {
        QTreeWidgetItem *node = m_tree->currentItem();
        const tNodeData data = nodeData(node);
        if (node && data.level > 0) {
            sql += QStringLiteral("and F_type like ?") + Dialect::likeEscapeClause();
            values << Dialect::escapeLike(data.likecode) + QStringLiteral("%");
        }
    } else {
        QTreeWidgetItem *row = m_items->currentItem();
        const int index = row ? m_items->indexOfTopLevelItem(row) : 0;
        const int type = qBound(0, m_cbbListType->currentIndex(), 4);
        if (row && index > 0) {
            sql += QStringLiteral("and %1 = ? ").arg(QString::fromLatin1(kListTypes[type].column));
            values << row->text(1);
        }
    }
    if (!m_chkScrapped->isChecked())
        sql += QStringLiteral("and F_delFlag = 0 ");

    m_filterSql = sql;
    m_filterValues = values;
    m_listRun = true;
    for (bool &open : m_recordOpen)
        open = false;
    if (dm->OpenQuery(sql + QStringLiteral(" order by F_ID"), values, m_grid))
        OpenRecordQueries(false);
    updateCountLabel();
}

bool TFrmMain::OpenAssetStatement(const QString &sql, const QVariantList &values)
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return false;
    for (bool &open : m_recordOpen)
        open = false;
    const bool ok = dm->OpenQuery(sql, values, m_grid);
    if (ok)
        OpenRecordQueries(false);
    m_listRun = true;
    updateCountLabel();
    return ok;
}

void TFrmMain::onAdvancedSearchToggled(bool down)
{
    if (!down) {
        setAdvancedSearchDown(false);
        RunAssetQuery();
        return;
    }
    if (!advancedSearch()) {
        setAdvancedSearchDown(false);
        notProvided(0);
        return;
    }
    const auto result = advancedSearch()(this);
    if (result.first.trimmed().isEmpty()) {
        setAdvancedSearchDown(false);
        return;
    }
    setAdvancedSearchDown(true);
    OpenAssetStatement(result.first, result.second);
}

void TFrmMain::updateCountLabel()
{
    if (!m_listRun) {
        m_lblCount->setText(tr("资产数：0 条"));
        return;
    }
    const int n = m_grid->isOpen() ? m_grid->rowCount() : 0;
    m_lblCount->setText(tr("资产总数：%1 条").arg(n));
}

void TFrmMain::FillItemList(bool run)
{
    const int type = qBound(0, m_cbbListType->currentIndex(), 4);
    const ListType &lt = kListTypes[type];
    m_items->clear();
    auto *all = new QTreeWidgetItem(m_items, {QStringLiteral("0"), tr("全部")});
    {
        const QSignalBlocker block(m_items);
        m_items->setCurrentItem(all);
    }
    if (run)
        RunAssetQuery();
    m_items->setHeaderLabels({QString(), tr(lt.caption)});
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    QSqlQuery q(dm->database()->handle());
    bool ok;
    if (lt.codeType) {
        ok = dm->OpenQuery(QStringLiteral("select distinct F_name from t_code where (F_name <> '') and F_type = ? "
                                          "order by F_name"),
                           {QString::fromLatin1(lt.codeType)}, q);
    } else {
        ok = dm->OpenQuery(QStringLiteral("select F_method as F_name from t_Assets where (F_delFlag = 0) and "
                                          "(F_method <> '') group by F_method order by F_method"),
                           {}, q);
    }
    if (!ok)
        return;
    int n = 0;
    while (q.next())
        new QTreeWidgetItem(m_items, {QString::number(++n), q.value(0).toString()});
}

void TFrmMain::ApplyGridOptions()
{
    const LoginState &ls = LoginState::instance();
    auto setFormat = [this](const char *field, const QString &format) {
        const int pos = m_grid->columnIndex(QString::fromLatin1(field));
        if (pos < 0)
            return;
        GridColumn c = m_grid->column(pos);
        c.displayFormat = format;
        m_grid->setColumn(pos, c);
    };
    setFormat("F_price", ls.PriceFormat);
    setFormat("F_amount", ls.QtyFormat);
    setFormat("F_OriginValue", ls.AmountFormat);
    setFormat("F_EndValue", ls.AmountFormat);
    for (int i = 1; i <= 12; ++i) {
        const QString field = i <= 6 ? QStringLiteral("F_ZF%1").arg(i)
                              : i <= 9 ? QStringLiteral("F_SZ%1").arg(i - 6)
                                       : QStringLiteral("F_RQ%1").arg(i - 9);
        const int pos = m_grid->columnIndex(field);
        if (pos < 0)
            continue;
        GridColumn c = m_grid->column(pos);
        if (!ls.optionValue(i).isEmpty())
            c.caption = ls.optionValue(i);
        if (i >= 7 && i <= 9)
            c.displayFormat = ls.QtyFormat;
        m_grid->setColumn(pos, c);
    }
}

void TFrmMain::Refresh()
{
    if (!m_listRun || !m_grid->isOpen()) {
        RunAssetQuery();
        return;
    }
    QString error;
    if (!m_grid->refresh(&error))
        ShowMess(tr("打开操作失败，请检查数据连接... "), MsgError);
    m_recordOpen[1] = false;
    m_recordOpen[2] = false;
    OpenRecordQueries(false);
    if (m_tab != 1)
        openRecordQuery(1);
    updateCountLabel();
}

void TFrmMain::ReopenAssetList(int locateId)
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    if (!m_listRun) {
        RunAssetQuery();
    } else {
        const QString sql = m_grid->isOpen() ? m_grid->statement() : m_filterSql + QStringLiteral(" order by F_ID");
        const QVariantList values = m_grid->isOpen() ? m_grid->statementValues() : m_filterValues;
        const QString sort = m_grid->sortText();
        for (bool &open : m_recordOpen)
            open = false;
        if (dm->OpenQuery(sql, values, m_grid)) {
            if (!sort.isEmpty())
                m_grid->setSortText(sort);
            OpenRecordQueries(false);
        }
    }
    if (locateId > 0 && m_grid->locate(QStringLiteral("F_ID"), locateId) < 0 && m_grid->rowCount() > 0)
        m_grid->setCurrentRow(0);
    updateCountLabel();
}

bool TFrmMain::assetListEmpty() const
{
    return !m_grid->isOpen() || m_grid->rowCount() == 0;
}

QVariant TFrmMain::currentMainId() const
{
    if (assetListEmpty() || m_grid->currentRow() < 0)
        return QVariant();
    return m_grid->currentValue(QStringLiteral("F_mainID"));
}

void TFrmMain::onCurrentAssetChanged()
{
    // Every open record query follows the current asset.
    for (int tab = 1; tab <= 7; ++tab) {
        if (m_recordOpen[tab]) {
            m_recordOpen[tab] = false;
            openRecordQuery(tab);
        }
    }
    if (m_tab == 4)
        m_memo->setPlainText(m_grid->currentValue(QStringLiteral("F_memo2")).toString());
}

// ---------------------------------------------------------------- record tabs

DataGrid *TFrmMain::recordGrid(int tab) const
{
    return tab >= 1 && tab <= 7 ? m_recordGrids[tab] : nullptr;
}

void TFrmMain::showTab(int tab)
{
    m_tabList->setCurrentRow(qBound(1, tab, 7) - 1);
}

void TFrmMain::onTabSelected(int row)
{
    const int page = row < 0 ? 0 : row;
    m_pages->setCurrentIndex(page);
    m_tab = page + 1;
    setTabCommandVisibility();
    OpenRecordQueries(false);
}

void TFrmMain::setTabCommandVisibility()
{
    action(904)->setVisible(false);
    action(909)->setVisible(false);
    action(905)->setVisible(true);
    action(906)->setVisible(true);
    if (m_tab == 2) {
        action(904)->setVisible(true);
        action(905)->setVisible(false);
        action(906)->setVisible(false);
    }
    if (m_tab == 7)
        action(909)->setVisible(true);
}

void TFrmMain::OpenRecordQueries(bool all)
{
    if (all) {
        for (int tab : {1, 2, 3, 5, 6, 7})
            if (!m_recordOpen[tab])
                openRecordQuery(tab);
        return;
    }
    if (m_tab == 4) {
        m_memo->setPlainText(m_grid->currentValue(QStringLiteral("F_memo2")).toString());
        return;
    }
    if (!m_recordOpen[m_tab])
        openRecordQuery(m_tab);
}

void TFrmMain::openRecordQuery(int tab)
{
    TdmData *dm = dmData;
    if (!dm || !dm->database() || !m_listRun)
        return;
    const QVariant mainId = currentMainId().isValid() ? currentMainId() : QVariant(-1);
    if (tab == 2) {
        m_recordOpen[2] = true;
        loadPictures();
        return;
    }
    QString sql;
    switch (tab) {
    case 1:
        sql = QStringLiteral("select * from T_SetREC where F_mainID = ?");
        break;
    case 3:
        sql = QStringLiteral("select * from T_FileREC where F_mainID = ? order by F_ID");
        break;
    case 5:
        sql = QStringLiteral("select * from t_BGrec where F_mainID = ?");
        break;
    case 6:
        sql = QStringLiteral("select * from t_AssetXL where F_mainID = ? order by F_ID");
        break;
    case 7:
        sql = QStringLiteral("select * from t_AssetJY where F_mainID = ? ") +
              (m_chkReturned->isChecked() ? QString() : QStringLiteral("and F_flag = 0 ")) +
              QStringLiteral("order by F_ID");
        break;
    default:
        return;
    }
    m_recordOpen[tab] = dm->OpenQuery(sql, {mainId}, m_recordGrids[tab]);
}

void TFrmMain::ReopenRecordQuery(int tab)
{
    if (tab < 1 || tab > 7)
        return;
    m_recordOpen[tab] = false;
    openRecordQuery(tab);
}

void TFrmMain::loadPictures()
{
    m_pictures->clear();
    TdmData *dm = dmData;
    const QVariant mainId = currentMainId();
    if (!dm || !dm->database() || !mainId.isValid())
        return;
    QSqlQuery q(dm->database()->handle());
    if (!dm->OpenQuery(QStringLiteral("select F_ID, F_FileName, F_imagePath, F_SETimage from T_ImageREC where "
                                      "F_mainID = ? order by F_ID"),
                       {mainId}, q))
        return;
    while (q.next()) {
        QImage image;
        const QByteArray blob = q.value(3).toByteArray();
        if (!blob.isEmpty())
            image.loadFromData(blob);
        if (image.isNull() && !q.value(2).toString().isEmpty())
            image.load(q.value(2).toString());
        QPixmap thumb(80, 80);
        thumb.fill(palette().color(QPalette::Base));
        if (!image.isNull()) {
            const QImage scaled = image.scaled(76, 76, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter p(&thumb);
            p.drawImage((80 - scaled.width()) / 2, (80 - scaled.height()) / 2, scaled);
        }
        auto *item = new QListWidgetItem(QIcon(thumb), q.value(1).toString(), m_pictures);
        item->setData(Qt::UserRole, q.value(0));
    }
}

void TFrmMain::FillAssetSummary(QPlainTextEdit *memo)
{
    if (!memo)
        return;
    memo->clear();
    QStringList lines;
    lines << QString();
    auto text = [this](const char *field) { return m_grid->currentValue(QString::fromLatin1(field)).toString(); };
    auto dateText = [this](const char *field) {
        const QVariant v = m_grid->currentValue(QString::fromLatin1(field));
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                               : v.toString().left(10);
    };
    lines << tr("  资产编号:") + text("F_code") << tr("  资产名称:") + text("F_name") << tr("  类    型:") + text("F_type")
          << tr("  规格型号:") + text("F_spec") << tr("  制造厂家:") + text("F_factory")
          << tr("  国标编号:") + text("F_GBcode") << tr("  详细配置:") + text("F_memo1");
    if (dateText("F_buildDate") > QLatin1String("1901-08-14"))
        lines << tr("  出厂日期:") + dateText("F_buildDate");
    lines << tr("  使用部门:") + text("F_useDept") << tr("  使用情况:") + text("F_useState")
          << tr("  存放地点:") + text("F_address")
          << tr("  数    量:") +
                 formatNumber(m_grid->currentValue(QStringLiteral("F_amount")).toDouble(), QStringLiteral(",0.##;-,0.##")) +
                 text("F_unit")
          << tr("  原    值:") + text("F_OriginValue") << tr("  增加方式:") + text("F_addType");
    if (dateText("F_begDate") > QLatin1String("1901-08-14"))
        lines << tr("  入帐日期:") + dateText("F_begDate");
    lines << tr("  净 残 值:") +
                 formatNumber(m_grid->currentValue(QStringLiteral("F_endValue")).toDouble(),
                              QStringLiteral("￥,0.00;-￥,0.00"))
          << tr("  折旧方法:") + text("F_method") << tr("  使用年限:") + text("F_useYears")
          << tr("  保 管 员:") + text("F_user");
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- commands

void TFrmMain::notProvided(int no)
{
    Q_UNUSED(no);
    ShowMess(tr("该功能在当前版本中尚未提供。"), MsgInformation);
}

bool TFrmMain::runCommand(int no)
{
    QAction *a = action(no);
    if (!a || !a->isVisible())
        return false;
    if (handlers().contains(no)) {
        handlers().value(no)(this);
        return true;
    }
    switch (no) {
    case 202:
        if (assetListEmpty()) {
            ShowMess(tr("此表为空，没有固定资产需要修改！"), MsgError);
            return true;
        }
        break;
    case 204:
        if (assetListEmpty()) {
            ShowMess(tr("此表为空，没有固定资产可以复制！"), MsgError);
            return true;
        }
        break;
    case 203:
        DeleteCurrentAsset();
        return true;
    case 212:
        if (dmData)
            dmData->ChooseGridColumns(m_grid);
        return true;
    case 213:
        if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) == AnswerYes && dmData)
            dmData->SaveGridLayout(m_grid, QStringLiteral("assetmain"));
        return true;
    case 301:
        if (dmData)
            dmData->ExportGridToExcel(m_grid, tr("固定资产"), true);
        return true;
    case 303:
    case 304:
    case 305:
    case 306:
    case 307:
    case 308:
        if (assetListEmpty())
            return true;
        break;
    case 504:
        CompactDatabase();
        return true;
    case 505:
        if (dmData)
            dmData->ReconnectCommand(this);
        return true;
    default:
        break;
    }
    notProvided(no);
    return true;
}

void TFrmMain::DeleteCurrentAsset()
{
    if (assetListEmpty() || m_grid->currentRow() < 0)
        return;
    const QString name = m_grid->currentValue(QStringLiteral("F_Name")).toString();
    const QString code = m_grid->currentValue(QStringLiteral("F_code")).toString();
    if (ShowMess(tr("真的要删除固定资产 \"%1\" 的资料吗？").arg(name), MsgQuestion) != AnswerYes)
        return;
    const int row = m_grid->currentRow();
    const int id = m_grid->value(row, QStringLiteral("F_ID")).toInt();
    const int nextRow = row + 1 < m_grid->rowCount() ? row + 1 : row;
    const int nextId = m_grid->value(nextRow, QStringLiteral("F_ID")).toInt();
    if (!dmData->DeleteByID(QStringLiteral("T_Assets"), id))
        return;
    logAsset(tr("删除"), code, name);
    ReopenAssetList(nextId);
    if (m_grid->locate(QStringLiteral("F_ID"), nextId) < 0 && m_grid->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

void TFrmMain::BatchChangeCategory()
{
    if (ShowMess(tr("真的要改变当前所选资产的类型吗？"), MsgQuestion) == AnswerNo)
        return;
    TDLGenterCaption prompt(this);
    installCategoryPicker(prompt);
    prompt.setPickerVisible(true);
    const QString category = prompt.AskText(tr("资产类型名称")).trimmed();
    if (category.isEmpty())
        return;
    const QList<int> rows = m_grid->isOpen() ? m_grid->selectedRows() : QList<int>();
    if (rows.isEmpty() || assetListEmpty()) {
        ShowMess(tr("请选择需要更改资产类型的资产资料！"), MsgInformation);
        return;
    }
    Database *db = dmData->database();
    int changed = 0;
    for (int row : rows) {
        const int id = m_grid->value(row, QStringLiteral("F_ID")).toInt();
        try {
            db->exec(QStringLiteral("update t_Assets set F_type = ? where F_ID = ?"), {category, id});
            ++changed;
        } catch (const DbError &) {
            // A row that cannot be written is skipped.
        }
    }
    logOperation(tr("批量更改资产类型：%1 项资产改为 %2").arg(changed).arg(category));
    const int current = m_grid->currentValue(QStringLiteral("F_ID")).toInt();
    ReopenAssetList(current);
}

void TFrmMain::ClearEmptyImportedRows()
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    if (!dm->ExecuteStatement(QStringLiteral("delete from t_Assets where ((F_code = '') or (F_code is null)) and "
                                             "((F_name = '') or (F_name is null))")))
        return;
    if (!dm->ExecuteStatement(QStringLiteral("update t_Assets set F_mainID = F_ID, F_delFlag = 0 where F_mainID = 0 "
                                             "or F_mainID is null")))
        return;
    ReopenAssetList();
    logOperation(tr("清空导入空行"));
    ShowMess(tr("清除当前数据空行成功！"), MsgInformation);
}

void TFrmMain::CompactDatabase()
{
    TdmData *dm = dmData;
    if (!dm || !dm->database())
        return;
    // The lists are closed during the compaction and stay closed until the
    // next list action.
    m_grid->close();
    for (int tab : {1, 3, 5, 6, 7}) {
        m_recordGrids[tab]->close();
        m_recordOpen[tab] = false;
    }
    m_pictures->clear();
    m_recordOpen[2] = false;
    m_listRun = false;
    updateCountLabel();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = dm->database()->compact(&error);
    QApplication::restoreOverrideCursor();
    if (ok) {
        logOperation(tr("压缩修复数据库"));
        ShowMess(tr("压缩数据库成功！"), MsgInformation);
    } else {
        ShowMess(tr("压缩数据库失败！"), MsgError);
    }
}

void TFrmMain::SortAssetGrid()
{
    if (!m_grid->isOpen())
        return;
    const QString text = TfrmRowArrangeGl::execFor(m_grid, this);
    m_grid->setSortText(text);
}

void TFrmMain::runRecordCommand(int no)
{
    QAction *a = action(no);
    if (!a || !a->isVisible())
        return;
    if (handlers().contains(no * 10 + m_tab)) {
        handlers().value(no * 10 + m_tab)(this);
        return;
    }
    const int tab = m_tab;
    DataGrid *grid = recordGrid(tab);
    const bool recordsEmpty = tab == 2 ? m_pictures->count() == 0 : (!grid || !grid->isOpen() || grid->rowCount() == 0);
    switch (no) {
    case 901: {
        static const char *const msgs[] = {nullptr,
                                           "请先选择要增加配件信息的资产！",
                                           "请先选择要增加图片的资产！",
                                           "请先选择要增加文档信息的资产！",
                                           nullptr,
                                           "请先选择要增加变更信息的资产！",
                                           "请先选择要增加维修记录的资产！",
                                           "请先选择要增加借用记录的资产！"};
        if (tab == 4)
            return;
        if (assetListEmpty()) {
            ShowMess(tr(msgs[tab]), MsgInformation);
            m_grid->view()->setFocus();
            return;
        }
        notProvided(no);
        return;
    }
    case 902: {
        static const char *const msgs[] = {nullptr,
                                           "此表为空，没有配件信息记录需要修改！",
                                           "此表为空，没有配件图片需要修改！",
                                           "此表为空，没有文档信息记录需要修改！",
                                           nullptr,
                                           "此表为空，没有资产变更记录需要修改！",
                                           "此表为空，没有维修记录需要修改！",
                                           "此表为空，没有借用记录需要修改！"};
        if (tab == 4)
            return;
        if (recordsEmpty) {
            ShowMess(tr(msgs[tab]), MsgError);
            return;
        }
        if (tab == 2 && !m_pictures->currentItem()) {
            ShowMess(tr("没有图片选择，请选择需要修改的配件图片！"), MsgInformation);
            return;
        }
        notProvided(no);
        return;
    }
    case 903: {
        if (tab == 4) {
            ShowMess(tr("请点击一下左边的列表。"), MsgInformation);
            return;
        }
        if (tab == 2) {
            if (recordsEmpty)
                ShowMess(tr("此表为空，没有图片信息记录需要删除！"), MsgError);
            else if (!m_pictures->currentItem())
                ShowMess(tr("没有图片选择，请选择需要删除的配件图片！"), MsgInformation);
            else
                notProvided(no);
            return;
        }
        if (recordsEmpty)
            return;
        auto dateOf = [grid](const char *field) {
            const QVariant v = grid->currentValue(QString::fromLatin1(field));
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                   : v.toString().left(10);
        };
        QString question, table, kind;
        switch (tab) {
        case 1:
            question = tr("真的要删除名称为%1的配件记录吗？").arg(grid->currentValue(QStringLiteral("F_name")).toString());
            table = QStringLiteral("T_SETrec");
            kind = tr("配件");
            break;
        case 3:
            question = tr("真的要删除当前%1日的文档记录吗？").arg(dateOf("F_fileDate"));
            table = QStringLiteral("t_fileREC");
            kind = tr("文档");
            break;
        case 5:
            question = tr("真的要删除当前%1日的资产变更记录吗？").arg(dateOf("F_BGdate"));
            table = QStringLiteral("T_BGrec");
            kind = tr("变更记录");
            break;
        case 6:
            question = tr("真的要删除当前送修日期 为%1的 维修记录吗？").arg(dateOf("F_sendDate"));
            table = QStringLiteral("t_AssetXL");
            kind = tr("维修记录");
            break;
        case 7:
            question = tr("真的要删除当前%1日借出的借用记录吗？").arg(dateOf("F_JYdate"));
            table = QStringLiteral("t_AssetJY");
            kind = tr("借用记录");
            break;
        }
        if (ShowMess(question, MsgQuestion) == AnswerNo)
            return;
        if (dmData->DeleteByID(table, grid->currentValue(QStringLiteral("F_ID")).toInt())) {
            logRecord(tr("删除"), kind, m_grid->currentValue(QStringLiteral("F_code")).toString(),
                      m_grid->currentValue(QStringLiteral("F_name")).toString());
            ReopenRecordQuery(tab);
        }
        return;
    }
    case 904:
        if (tab != 2)
            return;
        if (recordsEmpty)
            ShowMess(tr("此表为空，没有配件图片名称需要修改！"), MsgError);
        else if (!m_pictures->currentItem())
            ShowMess(tr("没有图片选择，请选择需要更名的配件图片！"), MsgInformation);
        else
            notProvided(no);
        return;
    case 905:
        if (grid && grid->isOpen())
            grid->setSortText(TfrmRowArrangeGl::execFor(grid, this));
        return;
    case 906:
        if (grid)
            dmData->ExportGridToExcel(grid, sheetNameOf(tab), true);
        return;
    case 907:
        if (grid)
            dmData->ChooseGridColumns(grid);
        return;
    case 908:
        if (grid && ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) == AnswerYes)
            dmData->SaveGridLayout(grid, layoutKeyOf(tab));
        return;
    case 909: {
        if (tab != 7 || recordsEmpty)
            return;
        const int flag = grid->currentValue(QStringLiteral("F_flag")).toInt();
        if (flag == 0 || flag == 1)
            notProvided(no);
        return;
    }
    }
}

} // namespace toreval
