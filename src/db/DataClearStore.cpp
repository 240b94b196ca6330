/*
 * Maps each Choice to a caption and a delete statement through kChoices, which is indexed by the
 * enum value. The table's rows must therefore stay in the enum's order. clear runs the ticked
 * statements in enum order inside one transaction, and logText builds the matching line for the
 * operation log.
 */
#include "DataClearStore.h"

#include <QStringList>

#include <algorithm>

namespace toreval {

namespace {

struct ChoiceDef
{
    const char *caption;
    const char *statement;
};

// Both Repairs and Maintenance delete from t_AssetXL.
const ChoiceDef kChoices[DataClearStore::ChoiceCount] = {
    {"固定资产档案", "delete from t_assets"}, {"资产修理", "delete from t_AssetXL"},
    {"资产借用", "delete from t_AssetJY"},   {"资产转移", "delete from t_ZYrec"},
    {"附属配件", "delete from T_SetREC"},    {"资产图片", "delete from T_ImageREC"},
    {"资产维修", "delete from t_AssetXL"},   {"资产文档", "delete from T_FileREC"},
    {"选项设置...", "delete from t_code "},  {"资产类型", "delete from t_treecode"},
};

} // namespace

QString DataClearStore::caption(Choice c)
{
    return QString::fromUtf8(kChoices[c].caption);
}

QString DataClearStore::statement(Choice c)
{
    return QString::fromLatin1(kChoices[c].statement);
}

void DataClearStore::clear(Database &db, const QList<Choice> &ticked)
{
    QList<Choice> order = ticked;
    // Sorting runs the statements in enum order whatever order they were ticked in. Repeated
    // choices are kept, so a choice ticked twice runs its delete twice.
    std::sort(order.begin(), order.end());
    Transaction tx(db);
    for (Choice c : order)
        db.exec(statement(c));
    tx.commit();
}

QString DataClearStore::logText(const QList<Choice> &ticked)
{
    QList<Choice> order = ticked;
    std::sort(order.begin(), order.end());
    // Duplicates are removed here so each caption appears only once in the log. An empty list
    // gives the placeholder text.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QStringList names;
    for (Choice c : order)
        names << caption(c);
    return QStringLiteral("数据清理：%1").arg(names.isEmpty() ? QStringLiteral("（无）") : names.join(QStringLiteral("、")));
}

} // namespace toreval
