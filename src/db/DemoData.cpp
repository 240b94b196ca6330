/*
 * Fills an empty asset database with a demo register: code lists, a three-level category tree,
 * assets and, for some assets, change, repair, loan, accessory and document records.
 * DemoData::generate readies the engine for a bulk load and runs a Generator inside one
 * Transaction. Generator::run writes the codes, then the tree, which also builds the weighted leaf
 * list, opens one BulkWriter per record table, and streams each asset through writeAsset. Every
 * random choice is drawn from one Rng seeded from the options, so the order of the draws shapes
 * every later value.
 */
#include "DemoData.h"

#include "BulkWriter.h"
#include "Database.h"
#include "EngineDriver.h"

#include "core/CategoryCode.h"
#include "core/EmptyDate.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace toreval {

namespace {

// Where an asset of a category is kept.
enum class Place { Office, ServerRoom, Workshop, Garage, Lab, Site };

// A leaf category and how its assets are drawn: its share against other leaves, life in years, a
// unit price range, unit, largest quantity and place. items, makers and specs are picked from
// without a check and so must not be empty; configs may be empty.
struct LeafSpec
{
    const char *name;
    const char *gbCode; // national standard classification code
    int weight;         // relative frequency among the assets
    // An inclusive range; writeAsset clamps the drawn life to 3..20.
    int lifeMin, lifeMax;
    // Prices are drawn on a log scale, so both bounds must be above zero.
    double priceMin, priceMax;
    const char *unit;
    int maxAmount; // quantities run from 1 to this
    Place place;
    // The maker of specs[i] is makers[i % makers.size()].
    std::vector<const char *> items, makers, specs, configs;
};

struct Level2
{
    const char *name;
    std::vector<LeafSpec> leaves;
};

struct Level1
{
    const char *name;
    std::vector<Level2> children;
};

// Built once on first use; being static, it keeps the Leaf::spec pointers taken in writeTree
// valid.
const std::vector<Level1> &categoryTree()
{
    static const std::vector<Level1> tree = {
        {"办公设备",
         {{"计算机",
           {{"台式计算机", "2010104", 200, 4, 6, 3500, 9000, "台", 1, Place::Office,
             {"台式计算机", "图形工作站", "一体机电脑"},
             {"联想", "戴尔", "惠普", "华为"},
             {"ThinkCentre M720t", "OptiPlex 7090", "ProDesk 400 G7", "MateStation S", "扬天 M4000q"},
             {"Intel i5-10500/8GB/512GB SSD/23.8英寸显示器", "Intel i7-11700/16GB/1TB SSD/27英寸显示器",
              "AMD R5-5600G/16GB/512GB SSD/23.8英寸显示器"}},
            {"笔记本电脑", "2010105", 120, 3, 5, 4500, 15000, "台", 1, Place::Office,
             {"笔记本电脑", "移动工作站"},
             {"联想", "华为", "戴尔", "苹果"},
             {"ThinkPad X1 Carbon", "MateBook 14", "Latitude 5420", "MacBook Pro 14", "小新 Pro 16"},
             {"Intel i7-1165G7/16GB/512GB SSD", "Intel i5-1135G7/16GB/512GB SSD", "Apple M1 Pro/16GB/512GB"}},
            {"服务器", "2010103", 30, 5, 8, 25000, 120000, "台", 1, Place::ServerRoom,
             {"机架式服务器", "塔式服务器", "存储服务器"},
             {"华为", "浪潮", "戴尔", "新华三"},
             {"FusionServer 2288H V5", "NF5280M6", "PowerEdge R740", "UniServer R4900 G5"},
             {"2×Xeon Silver 4210/128GB/4×1.2TB SAS", "2×Xeon Gold 5218/256GB/8×1.8TB SAS"}}}},
          {"办公自动化设备",
           {{"打印机", "2010601", 80, 3, 6, 1200, 6000, "台", 1, Place::Office,
             {"激光打印机", "彩色激光打印机", "针式打印机"},
             {"惠普", "佳能", "兄弟", "爱普生"},
             {"LaserJet Pro M404dn", "imageCLASS LBP6230dn", "HL-L2375DW", "LQ-630K"},
             {}},
            {"复印机", "2010602", 30, 5, 8, 8000, 45000, "台", 1, Place::Office,
             {"数码复印机", "多功能一体机"},
             {"理光", "佳能", "柯尼卡美能达", "夏普"},
             {"MP 2014AD", "iR 2625", "bizhub C226", "MX-B3581D"},
             {}},
            {"投影仪", "2010605", 30, 4, 6, 3000, 20000, "台", 1, Place::Office,
             {"投影仪", "激光投影仪"},
             {"爱普生", "明基", "索尼", "松下"},
             {"CB-X06", "MX560", "VPL-EX570", "PT-WX3400L"},
             {}}}},
          {"办公家具",
           {{"办公桌椅", "6010100", 150, 8, 15, 600, 9000, "张", 12, Place::Office,
             {"办公桌", "办公椅", "会议桌", "职员工位"},
             {"震旦", "圣奥", "百得胜", "冠美"},
             {"1600×800×760", "1400×700×750", "人体工学型", "3600×1500×760"},
             {}},
            {"文件柜", "6020100", 80, 10, 15, 800, 3500, "个", 8, Place::Office,
             {"文件柜", "保密柜", "书柜"},
             {"震旦", "圣奥", "得力"},
             {"900×400×1850", "钢制五节柜", "四门书柜"},
             {}}}}}},
        {"电子设备",
         {{"通信设备",
           {{"网络设备", "2020100", 50, 5, 8, 2000, 60000, "台", 1, Place::ServerRoom,
             {"核心交换机", "接入交换机", "路由器", "防火墙", "无线接入点"},
             {"华为", "新华三", "锐捷", "思科"},
             {"S5735-L48T4X", "MSR3620", "RG-WALL 1600", "Catalyst 9200L"},
             {}},
            {"电话通信设备", "2020200", 40, 5, 10, 300, 80000, "部", 1, Place::Office,
             {"程控交换机", "IP电话机", "对讲机"},
             {"华为", "松下", "摩托罗拉", "中兴"},
             {"eSpace 7910", "KX-TDA600", "GP328", "ZXV10"},
             {}}}},
          {"音视频设备",
           {{"视频会议设备", "2030100", 20, 5, 8, 5000, 50000, "套", 1, Place::Office,
             {"视频会议终端", "会议摄像机", "会议平板"},
             {"华为", "宝利通", "海康威视", "MAXHUB"},
             {"TE40", "Group 500", "DS-65CD", "MAXHUB V6"},
             {}},
            {"监控设备", "2030200", 40, 5, 8, 500, 30000, "台", 4, Place::Site,
             {"网络摄像机", "硬盘录像机", "监控显示屏"},
             {"海康威视", "大华", "宇视"},
             {"DS-2CD3T46", "DH-NVR4216", "IPC-HFW2433"},
             {}}}}}},
        {"运输设备",
         {{"汽车",
           {{"轿车", "3010201", 20, 8, 10, 150000, 350000, "辆", 1, Place::Garage,
             {"轿车", "新能源轿车"},
             {"一汽大众", "上汽大众", "广汽丰田", "比亚迪"},
             {"迈腾 2.0T", "帕萨特 330TSI", "凯美瑞 2.5L", "汉 EV"},
             {}},
            {"客车", "3010202", 10, 8, 10, 200000, 600000, "辆", 1, Place::Garage,
             {"中型客车", "商务车"},
             {"宇通", "金龙", "江铃", "上汽通用别克"},
             {"ZK6729D", "XMQ6759", "全顺", "GL8"},
             {}},
            {"货车", "3010203", 10, 8, 12, 80000, 300000, "辆", 1, Place::Garage,
             {"轻型货车", "厢式货车"},
             {"福田", "江淮", "东风", "一汽解放"},
             {"奥铃 CTX", "帅铃 Q6", "凯普特 K6", "J6F"},
             {}}}}}},
        {"机器设备",
         {{"通用设备",
           {{"金属加工设备", "4010100", 20, 10, 15, 80000, 900000, "台", 1, Place::Workshop,
             {"数控车床", "立式加工中心", "摇臂钻床"},
             {"沈阳机床", "大连机床", "海天精工", "北京精雕"},
             {"CAK6150", "VDL-850A", "Z3050×16", "JDGR400"},
             {}},
            {"动力设备", "4020100", 20, 10, 20, 30000, 500000, "台", 1, Place::Workshop,
             {"空气压缩机", "柴油发电机组", "变压器"},
             {"阿特拉斯·科普柯", "康明斯", "正泰", "特变电工"},
             {"GA37", "C500D5", "SCB13-800", "S13-M-630"},
             {}}}},
          {"专用设备",
           {{"检测仪器", "4030100", 20, 8, 12, 50000, 800000, "台", 1, Place::Lab,
             {"万能材料试验机", "三坐标测量机", "光谱分析仪"},
             {"海克斯康", "岛津", "安捷伦"},
             {"Global S 7.10.7", "AG-X plus", "5110 ICP-OES"},
             {}},
            {"实验室设备", "4030200", 30, 6, 10, 5000, 80000, "台", 2, Place::Lab,
             {"恒温恒湿箱", "超净工作台", "离心机"},
             {"海尔", "苏净", "湘仪"},
             {"DHS-250", "SW-CJ-2FD", "H1850"},
             {}}}}}},
        {"房屋及构筑物",
         {{"房屋",
           {{"办公用房", "1010100", 3, 20, 20, 2000000, 30000000, "栋", 1, Place::Site,
             {"办公楼", "综合楼"},
             {"中建三局", "中铁建工"},
             {"框架结构 6层", "框架结构 12层"},
             {}},
            {"生产用房", "1020100", 3, 20, 20, 1500000, 20000000, "栋", 1, Place::Site,
             {"厂房", "仓库"},
             {"中建八局", "中冶建工"},
             {"钢结构 单层", "框架结构 3层"},
             {}}}},
          {"构筑物",
           {{"道路围墙", "1030100", 4, 15, 20, 100000, 2000000, "项", 1, Place::Site,
             {"厂区道路", "围墙", "停车场"},
             {"中交一公局", "本地施工队"},
             {"沥青路面", "砖混结构", "混凝土地面"},
             {}}}}}},
    };
    return tree;
}

// Used both for random departments and for two code types, "usedept" and "dept", in writeCodes.
const std::vector<const char *> kDepts = {"办公室",     "财务部",     "人力资源部", "技术研发部",
                                          "生产一车间", "生产二车间", "销售部",     "采购部",
                                          "后勤保障部", "信息中心",   "质量检验部", "仓储物流部"};
const std::vector<const char *> kStates = {"在用", "闲置", "维修中", "未使用", "出租", "封存"};
const std::vector<const char *> kUsers = {
    "张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强", "周杰", "吴霞", "徐涛", "孙丽", "马超", "朱红",
    "胡斌", "郭婷", "何勇", "高峰", "林琳", "罗军", "郑海", "梁燕", "谢飞", "宋佳", "唐亮", "韩雪", "冯刚", "邓丽",
    "曹阳", "彭博", "曾晓", "萧然", "田野", "董芳", "潘明", "袁媛", "蒋涛", "蔡文", "余洁", "杜鹏"};
const std::vector<const char *> kAddTypes = {"购入", "自建", "调入", "接受捐赠", "融资租入", "盘盈"};
const std::vector<const char *> kUnits = {"台", "套", "辆", "张", "个", "栋", "项", "部"};
const std::vector<const char *> kDelTypes = {"报废", "出售", "调出", "盘亏", "捐赠转出"};
const std::vector<const char *> kFileTypes = {"发票", "采购合同", "验收单", "说明书", "保修卡", "产权证明"};
const std::vector<const char *> kDelReasons = {"使用年限已满，无修复价值", "设备损坏，维修成本过高", "技术淘汰",
                                               "出售处置", "调拨至其他单位"};
const std::vector<const char *> kChangeReasons = {"部门调整", "人员变动", "办公室搬迁", "使用状态变更"};
const std::vector<const char *> kFaults = {"无法开机", "运行时异响", "频繁死机", "部件磨损", "显示异常", "漏油"};
const std::vector<const char *> kRepairs = {"更换主板", "更换电源", "清洁保养", "更换易损件", "软件重装", "更换密封件"};
const std::vector<const char *> kRemarks = {"质保三年", "含安装调试", "随机附件齐全", "分期付款"};
const std::vector<const char *> kOfficeBuildings = {"行政办公楼", "综合楼", "研发楼"};
const std::vector<const char *> kWorkshops = {"一号厂房", "二号厂房", "三号厂房"};
const std::vector<const char *> kSites = {"厂区东侧", "厂区西侧", "厂区南门", "厂区北门"};

struct AccessorySpec
{
    const char *name;
    const char *spec;
    const char *unit;
    double price;
};
// price is per unit; writeAsset stores price × count rounded to cents as the total.
const std::vector<AccessorySpec> kAccessories = {{"内存条", "DDR4 16GB", "条", 420.00},
                                                 {"固态硬盘", "1TB NVMe", "块", 599.00},
                                                 {"显示器", "27英寸 2K", "台", 1299.00},
                                                 {"备用电源", "UPS 3kVA", "台", 2860.50},
                                                 {"扩展坞", "USB-C 九合一", "个", 268.00},
                                                 {"行车记录仪", "双录 1080P", "台", 459.90}};

// Wraps a 64-bit Mersenne Twister seeded from the options. Each call consumes draws, so adding,
// removing or reordering a call shifts every value drawn after it.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_g(seed) {}
    quint64 next() { return m_g(); }
    // Both bounds are inclusive and lo must not exceed hi; between(1, 6) yields one of six values.
    int between(int lo, int hi) { return lo + int(m_g() % quint64(hi - lo + 1)); }
    // The top 53 bits scaled by 2^-53 give a value in [0, 1): chance(1.0) is always true and
    // chance(0.0) never is.
    double uniform() { return double(m_g() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return uniform() < p; }
    template<class T>
    const T &pick(const std::vector<T> &v)
    {
        // v must not be empty, as its size is the modulus.
        return v[size_t(m_g() % v.size())];
    }
    QDate dateBetween(const QDate &from, const QDate &to)
    {
        const qint64 days = from.daysTo(to);
        // Both ends are included; when to is not after from, from itself is returned. Example:
        // from the 1st to the 3rd gives an offset of 0, 1 or 2 days.
        return days <= 0 ? from : from.addDays(qint64(m_g() % quint64(days + 1)));
    }

private:
    std::mt19937_64 m_g;
};

double cents(double value)
{
    // Rounds to two decimals, half away from zero: 224.4996 gives 224.5.
    return std::round(value * 100.0) / 100.0;
}

struct Leaf
{
    const LeafSpec *spec;
    // The UTF-8 category path of the leaf, written as each asset's F_type; it is the same path the
    // tree row of the leaf carries in F_likecode.
    QByteArray path;
};

// Text assembled in a small buffer: the writers copy it.
class Text
{
public:
    template<class... Args>
    QByteArrayView operator()(const char *format, Args... args)
    {
        const int n = std::snprintf(m_buf, sizeof m_buf, format, args...);
        // The view points into m_buf and is overwritten by the next call, so whatever must outlive
        // that call is copied first (writeAsset's code, placeOf's out). Output longer than the
        // buffer is cut to 255 bytes; a negative n gives an empty view.
        return QByteArrayView(m_buf, qBound(0, n, int(sizeof m_buf) - 1));
    }

private:
    char m_buf[256];
};

void setText(BulkWriter &w, int column, const char *text)
{
    w.setUtf8(column, QByteArrayView(text));
}

qint64 rowCount(Database &db, const char *table)
{
    // The table name is put into the SQL as it stands; only the fixed names of run() are passed.
    return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
}

// The highest F_ID the table's counter has handed out.
qint64 lastAssetId(Database &db)
{
    return db.lastIssuedId(QStringLiteral("t_Assets"));
}

class Generator
{
public:
    // Without a booking date the window ends today; it always reaches 15 years back, and every
    // drawn date lies within it.
    Generator(Database &db, const DemoDataOptions &options)
        : m_db(db), m_rng(options.seed),
          m_last(options.lastBookingDate.isValid() ? options.lastBookingDate : QDate::currentDate()),
          m_emptyDate(emptyDate())
    {
        m_first = m_last.addYears(-15);
    }

    DemoDataSummary run(qint64 assets);

private:
    void writeCodes();
    void writeTree();
    void writeAsset(BulkWriter &w, qint64 id, qint64 ordinal, int codeWidth);
    const char *placeOf(const LeafSpec &leaf, const char *dept, Text &buffer, QByteArray &out);

    Database &m_db;
    Rng m_rng;
    QDate m_last;
    QDate m_first;
    QDate m_emptyDate;
    std::vector<Leaf> m_leaves;
    std::vector<int> m_cumulativeWeights;
    DemoDataSummary m_summary;
    // Opened in run() before the asset loop, as writeAsset writes into all of them for each asset.
    std::unique_ptr<BulkWriter> m_changes, m_repairs, m_loans, m_accessories, m_documents;
};

void Generator::writeCodes()
{
    // Each name becomes one (type, name) row; the eight lists give 12+6+40+6+8+5+6+12 = 95 rows.
    auto w = BulkWriter::open(m_db, QStringLiteral("t_code"), {QStringLiteral("F_type"), QStringLiteral("F_name")});
    const std::pair<const char *, const std::vector<const char *> *> lists[] = {
        {"usedept", &kDepts},   {"usestate", &kStates}, {"user", &kUsers},         {"addtype", &kAddTypes},
        {"unit", &kUnits},      {"deltype", &kDelTypes}, {"filetype", &kFileTypes}, {"dept", &kDepts}};
    for (const auto &[type, names] : lists) {
        for (const char *name : *names) {
            setText(*w, 0, type);
            setText(*w, 1, name);
            w->endRow();
        }
    }
    w->finish();
    m_summary.codes = w->rowCount();
}

void Generator::writeTree()
{
    auto w = BulkWriter::open(m_db, QStringLiteral("t_treecode"),
                              {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_likecode"),
                               QStringLiteral("F_flag")});
    // Every tree row is flagged "type", and F_likecode holds its category path.
    auto add = [&](const QString &code, const char *name, const QStringList &names) {
        w->setText(0, code);
        setText(*w, 1, name);
        w->setText(2, categoryPath(names));
        setText(*w, 3, "type");
        w->endRow();
    };
    const std::vector<Level1> &tree = categoryTree();
    int total = 0;
    for (size_t i = 0; i < tree.size(); ++i) {
        // Each level adds three zero-padded digits: i=0, j=1, k=2 give "001", "001002" and
        // "001002003".
        const QString c1 = QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const QString n1 = QString::fromUtf8(tree[i].name);
        add(c1, tree[i].name, {n1});
        for (size_t j = 0; j < tree[i].children.size(); ++j) {
            const Level2 &l2 = tree[i].children[j];
            const QString c2 = c1 + QStringLiteral("%1").arg(j + 1, 3, 10, QLatin1Char('0'));
            const QString n2 = QString::fromUtf8(l2.name);
            add(c2, l2.name, {n1, n2});
            for (size_t k = 0; k < l2.leaves.size(); ++k) {
                const LeafSpec &leaf = l2.leaves[k];
                const QString c3 = c2 + QStringLiteral("%1").arg(k + 1, 3, 10, QLatin1Char('0'));
                const QStringList names = {n1, n2, QString::fromUtf8(leaf.name)};
                add(c3, leaf.name, names);
                // m_leaves and m_cumulativeWeights are filled in the same step, so index li means
                // the same leaf in both.
                m_leaves.push_back({&leaf, categoryPath(names).toUtf8()});
                total += leaf.weight;
                // A running total: the first three leaves, weighted 200, 120 and 30, give 200, 320
                // and 350; all 22 leaves reach 1010.
                m_cumulativeWeights.push_back(total);
            }
        }
    }
    w->finish();
    // 5 top categories, 10 middle ones and 22 leaves give 37 rows.
    m_summary.categories = w->rowCount();
}

const char *Generator::placeOf(const LeafSpec &leaf, const char *dept, Text &buffer, QByteArray &out)
{
    QByteArrayView v;
    switch (leaf.place) {
    case Place::Office: {
        // The building comes from a hash of the department, so one department always lands in the
        // same building while floor and room vary.
        const char *building = kOfficeBuildings[size_t(qHash(QByteArrayView(dept)) % kOfficeBuildings.size())];
        const int floor = m_rng.between(1, 6);
        // The floor also prefixes the room number: floor 3, room 7 gives "…3层307室".
        v = buffer("%s%d层%d%02d室", building, floor, floor, m_rng.between(1, 20));
        break;
    }
    case Place::ServerRoom:
        v = buffer("信息中心机房%d号机柜", m_rng.between(1, 24));
        break;
    case Place::Workshop:
        // The section is one of the letters A to D.
        v = buffer("%s%c区", m_rng.pick(kWorkshops), char('A' + m_rng.between(0, 3)));
        break;
    case Place::Garage:
        v = buffer("车库%d号车位", m_rng.between(1, 40));
        break;
    case Place::Lab:
        v = buffer("研发楼%d层实验室", m_rng.between(1, 4));
        break;
    case Place::Site:
        v = buffer("%s", m_rng.pick(kSites));
        break;
    }
    // The text is copied into out because the buffer is reused; the returned pointer stays valid
    // only while out is unchanged.
    out = v.toByteArray();
    return out.constData();
}

// t_Assets columns written, in this order.
const QStringList &assetColumns()
{
    // 33 named columns plus F_ZF1..6, F_SZ1..3 and F_RQ1..3 make 45; writeAsset sets them by
    // position, so its setters must follow this order exactly.
    static const QStringList c = [] {
        QStringList l = {"F_ID",      "F_mainID",   "F_code",      "F_name",       "F_type",        "F_spec",
                         "F_factory", "F_GBcode",   "F_memo1",     "F_buildDate",  "F_useDept",     "F_useState",
                         "F_Address", "F_user",     "F_amount",    "F_unit",       "F_price",       "F_addtype",
                         "F_buyDate", "F_begDate",  "F_OriginValue", "F_UseYears", "F_EndValue",    "F_Method",
                         "F_Rate",    "F_memo2",    "F_useflag",   "F_editDate",   "F_empName",     "F_delDate",
                         "F_delReason", "F_delType", "F_delFlag"};
        for (int i = 1; i <= 6; ++i)
            l << QStringLiteral("F_ZF%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            l << QStringLiteral("F_SZ%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            l << QStringLiteral("F_RQ%1").arg(i);
        return l;
    }();
    return c;
}

void Generator::writeAsset(BulkWriter &w, qint64 id, qint64 ordinal, int codeWidth)
{
    Text text;
    // Category by weight.
    const int roll = m_rng.between(1, m_cumulativeWeights.back());
    size_t li = 0;
    while (m_cumulativeWeights[li] < roll)
        ++li;
    const Leaf &leaf = m_leaves[li];
    const LeafSpec &spec = *leaf.spec;

    const char *dept = nullptr;
    // Workshop, garage, server-room and lab assets go to departments that fit their place; all
    // others get a random department.
    switch (spec.place) {
    case Place::Workshop:
        dept = m_rng.chance(0.5) ? "生产一车间" : "生产二车间";
        break;
    case Place::Garage:
        dept = "后勤保障部";
        break;
    case Place::ServerRoom:
        dept = "信息中心";
        break;
    case Place::Lab:
        dept = m_rng.chance(0.5) ? "质量检验部" : "技术研发部";
        break;
    default:
        dept = m_rng.pick(kDepts);
    }

    // Copied out of the buffer before placeOf reuses it. Width 6 and ordinal 42 give "ZC-000042".
    const QByteArray code = text("ZC-%0*lld", codeWidth, ordinal).toByteArray();
    const char *item = m_rng.pick(spec.items);
    // One index picks both the model and its maker, so each model always comes with the same
    // maker.
    const size_t modelIndex = size_t(m_rng.next() % spec.specs.size());
    const char *model = spec.specs[modelIndex];
    const char *maker = spec.makers[modelIndex % spec.makers.size()];
    const char *config = spec.configs.empty() ? "" : m_rng.pick(spec.configs);
    const char *user = m_rng.pick(kUsers);
    QByteArray address;
    placeOf(spec, dept, text, address);

    const double stateRoll = m_rng.uniform();
    // Shares of 85, 5, 3, 3, 2 and 2 percent.
    const char *state = stateRoll < 0.85   ? "在用"
                        : stateRoll < 0.90 ? "闲置"
                        : stateRoll < 0.93 ? "维修中"
                        : stateRoll < 0.96 ? "未使用"
                        : stateRoll < 0.98 ? "出租"
                                           : "封存";
    const double addRoll = m_rng.uniform();
    // Site assets take the first type for rolls below 0.6. Rolls from 0.6 to 0.82, and those of
    // 0.99 or more, give "购入", so that type covers 83% of other assets.
    const char *addType = spec.place == Place::Site && addRoll < 0.6 ? "自建"
                          : addRoll < 0.82                           ? "购入"
                          : addRoll < 0.90                           ? "调入"
                          : addRoll < 0.94                           ? "接受捐赠"
                          : addRoll < 0.97                           ? "融资租入"
                          : addRoll < 0.99                           ? "盘盈"
                                                                     : "购入";
    const double methodRoll = m_rng.uniform();
    // Shares of 4, 5, 6 and 85 percent.
    const char *method = methodRoll < 0.04   ? "不计提折旧"
                         : methodRoll < 0.09 ? "年数总和法"
                         : methodRoll < 0.15 ? "双倍余额递减法"
                                             : "平均年限法";

    // The start date lies in the window, the purchase 0 to 20 days earlier, and the build 10 to
    // 240 days before the purchase.
    const QDate begDate = m_rng.dateBetween(m_first, m_last);
    const QDate buyDate = begDate.addDays(-m_rng.between(0, 20));
    const QDate buildDate = buyDate.addDays(-m_rng.between(10, 240));
    const int life = qBound(3, m_rng.between(spec.lifeMin, spec.lifeMax), 20);
    // Leaves with maxAmount 1 always give 1. Otherwise 60% of assets get 1 and the rest
    // 2..maxAmount, e.g. 2..12 for a maximum of 12.
    const int amount = spec.maxAmount <= 1 || m_rng.chance(0.6) ? 1 : m_rng.between(2, spec.maxAmount);
    const double logMin = std::log(spec.priceMin), logMax = std::log(spec.priceMax);
    // Log-uniform: for 3500..9000 a uniform draw of 0.5 gives sqrt(3500 × 9000) ≈ 5612.49, so each
    // price factor is as likely as any other.
    const double price = cents(std::exp(logMin + m_rng.uniform() * (logMax - logMin)));
    const double originValue = cents(price * amount);
    const int rate = m_rng.between(3, 5);
    // The residual value is 3 to 5 percent of the original value: 5612.49 at rate 4 gives
    // 224.4996, stored as 224.50.
    const double endValue = cents(originValue * rate / 100.0);
    const bool scrapped = m_rng.chance(0.02);

    // c walks assetColumns() in order; every setter below fills the next position.
    int c = 0;
    w.setInt(c++, id);
    // F_mainID repeats F_ID.
    w.setInt(c++, id);
    w.setUtf8(c++, code);
    setText(w, c++, item);
    w.setUtf8(c++, leaf.path);
    setText(w, c++, model);
    setText(w, c++, maker);
    setText(w, c++, spec.gbCode);
    setText(w, c++, config);
    w.setDate(c++, buildDate);
    setText(w, c++, dept);
    setText(w, c++, state);
    w.setUtf8(c++, address);
    setText(w, c++, user);
    w.setDouble(c++, amount);
    setText(w, c++, spec.unit);
    w.setDouble(c++, price);
    setText(w, c++, addType);
    w.setDate(c++, buyDate);
    w.setDate(c++, begDate);
    w.setDouble(c++, originValue);
    w.setInt(c++, life);
    w.setDouble(c++, endValue);
    setText(w, c++, method);
    w.setInt(c++, rate);
    setText(w, c++, m_rng.chance(0.1) ? m_rng.pick(kRemarks) : "");
    // F_useflag is 0, and the edit date equals the start date.
    w.setInt(c++, 0);
    w.setDate(c++, begDate);
    setText(w, c++, "admin");
    if (scrapped) {
        // Scrapping falls at least a year after the start, unless that passes m_last, in which
        // case it falls on m_last.
        w.setDate(c++, m_rng.dateBetween(std::min(begDate.addYears(1), m_last), m_last));
        setText(w, c++, m_rng.pick(kDelReasons));
        setText(w, c++, m_rng.pick(kDelTypes));
        w.setInt(c++, 1);
        ++m_summary.scrapped;
    } else {
        // Not scrapped: the empty-date value, empty texts and a flag of 0.
        w.setDate(c++, m_emptyDate);
        setText(w, c++, "");
        setText(w, c++, "");
        w.setInt(c++, 0);
    }
    // The free columns F_ZF, F_SZ and F_RQ get empty texts, zeros and empty dates.
    for (int i = 0; i < 6; ++i)
        setText(w, c++, "");
    for (int i = 0; i < 3; ++i)
        w.setDouble(c++, 0.0);
    for (int i = 0; i < 3; ++i)
        w.setDate(c++, m_emptyDate);
    w.endRow();

    // The asset's records: copies of its code, name, model (规格), standard code, state,
    // configuration, custodian and department as they are now.
    auto copies = [&](BulkWriter &r, bool withConfig) {
        int k = 0;
        r.setInt(k++, id);
        r.setUtf8(k++, code);
        setText(r, k++, item);
        setText(r, k++, model);
        setText(r, k++, spec.gbCode);
        if (withConfig) {
            setText(r, k++, state);
            setText(r, k++, config);
            setText(r, k++, user);
            setText(r, k++, dept);
        }
        return k;
    };

    // The old state, custodian, department, place, value and amount go into the plain columns and
    // the asset's present ones into the F_BG columns, so the change ends at the asset's row as
    // written.
    if (m_rng.chance(0.05)) { // a change that brought the asset to its present department and custodian
        BulkWriter &r = *m_changes;
        int k = copies(r, false);
        const char *oldDept = m_rng.pick(kDepts);
        const char *oldUser = m_rng.pick(kUsers);
        QByteArray oldAddress;
        placeOf(spec, oldDept, text, oldAddress);
        r.setDate(k++, m_rng.dateBetween(begDate, m_last));
        setText(r, k++, m_rng.pick(kChangeReasons));
        setText(r, k++, "在用");
        setText(r, k++, oldUser);
        setText(r, k++, oldDept);
        r.setUtf8(k++, oldAddress);
        r.setDouble(k++, originValue);
        r.setDouble(k++, amount);
        setText(r, k++, state);
        setText(r, k++, user);
        setText(r, k++, dept);
        r.setUtf8(k++, address);
        r.setDouble(k++, originValue);
        r.setDouble(k++, amount);
        setText(r, k++, "");
        setText(r, k++, m_rng.pick(kUsers));
        setText(r, k++, m_rng.chance(0.7) ? m_rng.pick(kUsers) : "");
        setText(r, k++, "");
        r.endRow();
    }
    if (spec.place != Place::Site && m_rng.chance(0.04)) {
        BulkWriter &r = *m_repairs;
        int k = copies(r, true);
        // Repair within 20 days of sending, capped at m_last; its cost is 1 to 10 percent of the
        // unit price.
        const QDate sent = m_rng.dateBetween(begDate, m_last);
        r.setDate(k++, sent);
        setText(r, k++, m_rng.pick(kFaults));
        r.setDate(k++, m_rng.dateBetween(sent, std::min(sent.addDays(20), m_last)));
        r.setDouble(k++, cents(price * (0.01 + 0.09 * m_rng.uniform())));
        setText(r, k++, m_rng.pick(kRepairs));
        setText(r, k++, "");
        setText(r, k++, m_rng.pick(kUsers));
        setText(r, k++, m_rng.chance(0.7) ? m_rng.pick(kUsers) : "");
        r.endRow();
    }
    if (spec.place != Place::Site && m_rng.chance(0.02)) {
        BulkWriter &r = *m_loans;
        int k = copies(r, true);
        const QDate lent = m_rng.dateBetween(begDate, m_last);
        // 60% of loans are returned, within 60 days and no later than m_last; an open loan gets an
        // empty return date and empty texts.
        const bool returned = m_rng.chance(0.6);
        setText(r, k++, m_rng.pick(kUsers));
        setText(r, k++, m_rng.pick(kDepts));
        r.setDate(k++, lent);
        // 80% of loans carry an agreed return date 7 to 60 days after lending; the rest get the
        // empty date.
        r.setDate(k++, m_rng.chance(0.8) ? lent.addDays(m_rng.between(7, 60)) : m_emptyDate);
        r.setDouble(k++, 1.0);
        setText(r, k++, m_rng.chance(0.7) ? m_rng.pick(kUsers) : "");
        setText(r, k++, "");
        r.setInt(k++, returned ? 1 : 0);
        r.setInt(k++, 1);
        r.setDate(k++, returned ? m_rng.dateBetween(lent, std::min(lent.addDays(60), m_last)) : m_emptyDate);
        setText(r, k++, returned ? m_rng.pick(kUsers) : "");
        setText(r, k++, returned ? "完好归还" : "");
        r.endRow();
    }
    // Only server-room and garage assets, and leaves with configurations, can get 1 to 3
    // accessories.
    if ((spec.place == Place::ServerRoom || spec.place == Place::Garage || !spec.configs.empty())
        && m_rng.chance(0.2)) {
        const int parts = m_rng.between(1, 3);
        for (int p = 0; p < parts; ++p) {
            BulkWriter &r = *m_accessories;
            const AccessorySpec &a = m_rng.pick(kAccessories);
            const int count = m_rng.between(1, 2);
            int k = 0;
            r.setInt(k++, id);
            // The accessory code extends the asset's number by the part's place: "PJ-000042-1",
            // "PJ-000042-2".
            r.setUtf8(k++, text("PJ-%0*lld-%d", codeWidth, ordinal, p + 1));
            setText(r, k++, a.name);
            setText(r, k++, a.spec);
            setText(r, k++, "国产");
            setText(r, k++, a.unit);
            r.setDouble(k++, count);
            r.setDouble(k++, a.price);
            r.setDouble(k++, cents(a.price * count));
            setText(r, k++, "");
            r.endRow();
        }
    }
    if (m_rng.chance(0.03)) {
        BulkWriter &r = *m_documents;
        const char *type = m_rng.pick(kFileTypes);
        int k = 0;
        r.setInt(k++, id);
        r.setDate(k++, begDate);
        setText(r, k++, type);
        // The file name joins the asset code, item name and document type.
        r.setUtf8(k++, text("%s%s%s", code.constData(), item, type));
        setText(r, k++, user);
        setText(r, k++, "档案室");
        setText(r, k++, "");
        setText(r, k++, "");
        r.endRow();
    }
}

DemoDataSummary Generator::run(qint64 assets)
{
    // Writing stops with a DbError unless the assets, codes and tree tables are all empty.
    for (const char *table : {"t_Assets", "t_code", "t_treecode"}) {
        if (rowCount(m_db, table) > 0) {
            throw DbError(QStringLiteral("表 %1 中已有数据，演示数据只能写入空的数据库")
                              .arg(QLatin1String(table)));
        }
    }
    // The tree must come before any asset, since it fills the leaf list and weights that
    // writeAsset draws from.
    writeCodes();
    writeTree();

    // One writer per record table; each list gives the column order its setters in writeAsset
    // follow.
    auto open = [&](const char *table, QStringList columns) {
        return BulkWriter::open(m_db, QString::fromLatin1(table), columns);
    };
    m_changes = open("t_BGrec", {"F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_BGdate", "F_BGmem",
                                 "F_useState", "F_user", "F_useDept", "F_Address", "F_OriginValue", "F_amount",
                                 "F_BGuseState", "F_BGuser", "F_BGuseDept", "F_BGaddress", "F_BGoriginValue",
                                 "F_BGamount", "F_QTmem", "F_STemp", "F_PZemp", "F_memo1"});
    m_repairs = open("t_AssetXL", {"F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_useState", "F_PZmem",
                                   "F_user", "F_useDept", "F_SendDate", "F_memo1", "F_WXdate", "F_WXprice",
                                   "F_memo2", "F_memo3", "F_STemp", "F_PZemp"});
    m_loans = open("t_AssetJY", {"F_mainID", "F_ZCcode", "F_ZCname", "F_spec", "F_GBcode", "F_useState", "F_PZmem",
                                 "F_user", "F_useDept", "F_JYname", "F_JYdept", "F_JYdate", "F_NHdate", "F_Amount",
                                 "F_EmpName", "F_memo1", "F_flag", "F_OperFlag", "F_GHdate", "F_EmpName1",
                                 "F_memo2"});
    m_accessories = open("T_SetREC", {"F_mainID", "F_code", "F_name", "F_spec", "F_address", "F_unit", "F_amount",
                                      "F_price", "F_totalprice", "F_memo1"});
    m_documents = open("T_FileREC", {"F_mainID", "F_fileDate", "F_fileType", "F_fileName", "F_empName",
                                     "F_address", "F_memo1", "F_memo2"});

    // New ids start after the counter's highest issued id rather than after a row count, so they
    // never meet an id handed out earlier.
    const qint64 firstId = lastAssetId(m_db) + 1;
    // At least six digits, more for larger counts: 1,000,000 assets give seven, so codes run
    // "ZC-0000001" to "ZC-1000000".
    const int codeWidth = std::max(6, int(QByteArray::number(assets).size()));
    auto writer = BulkWriter::open(m_db, QStringLiteral("t_Assets"), assetColumns());
    for (qint64 i = 0; i < assets; ++i)
        writeAsset(*writer, firstId + i, i + 1, codeWidth);
    // Every writer is finished before its rowCount() is read into the summary.
    writer->finish();
    for (BulkWriter *w : {m_changes.get(), m_repairs.get(), m_loans.get(), m_accessories.get(), m_documents.get()})
        w->finish();

    m_summary.assets = writer->rowCount();
    m_summary.changes = m_changes->rowCount();
    m_summary.repairs = m_repairs->rowCount();
    m_summary.loans = m_loans->rowCount();
    m_summary.accessories = m_accessories->rowCount();
    m_summary.documents = m_documents->rowCount();
    m_changes.reset();
    m_repairs.reset();
    m_loans.reset();
    m_accessories.reset();
    m_documents.reset();

    // The rows carry explicit ids, so the counter is moved to the last one. Example: nothing
    // issued before and 1000 assets give ids 1..1000, and the next ordinary insert gets 1001.
    if (assets > 0) // the identity continues after the explicit ids
        m_db.continueIdsAfter(QStringLiteral("t_Assets"), firstId + assets - 1);
    return m_summary;
}

} // namespace

DemoDataSummary DemoData::generate(Database &db, const DemoDataOptions &options)
{
    // A negative count is refused before the engine is touched.
    if (options.assets < 0)
        throw DbError(QStringLiteral("资产数量不能为负数"));
    // The engine readied for a load (SQLite: a larger page cache while the indexes of a large
    // register are built).
    const std::function<void()> restore = db.driver().prepareBulkLoad(db);
    DemoDataSummary summary;
    try {
        // tx lives inside the try, so on a throw its destructor rolls back before the catch runs
        // restore. Nothing is committed unless run() returns.
        Transaction tx(db);
        Generator generator(db, options);
        summary = generator.run(options.assets);
        // commit() can itself throw (for example inside an outer transaction marked
        // rollback-only); restore then still runs and the error goes on.
        tx.commit();
    } catch (...) {
        if (restore)
            restore();
        throw;
    }
    if (restore)
        restore();
    return summary;
}

} // namespace toreval
