/*
 * Builds the statements of the query and statistics windows as RowSource values. Each has a fixed
 * select head, then condition fragments from fragment() that each begin with "and" and push their
 * bound values in placeholder order, then an order ending in a key. Column names are pasted into
 * the SQL text, so every one passes checkedName first; typed texts and dates travel only as bound
 * values. The statistics statements read and update the depreciation work tables, and
 * groupedStatement takes its grouping column from groupColumn's fixed list.
 */
#include "QueryStore.h"

#include "Database.h"
#include "DbError.h"
#include "DepreciationRun.h"
#include "Dialect.h"

#include <QObject>
#include <QRegularExpression>

namespace toreval {

namespace {

// Only an identifier of letters, digits and underscores, up to 64 characters and with at most one
// dot-qualified part, gets into the SQL: "t.F_code" passes, while "F_code;x" or "a.b.c" throw
// DbError.
QString checkedName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}(\\.[A-Za-z_][A-Za-z0-9_]{0,63})?$"));
    if (!re.match(name).hasMatch())
        throw DbError(QStringLiteral("not a column name: %1").arg(name));
    return name;
}

// The text is escaped first, so its own '%' and '_' match literally and only the added '%' on each
// side act as wildcards.
QString contains(const QString &text)
{
    return QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
}

// A QDate is bound as yyyy-MM-dd text; any other value, such as a date already typed as text, is
// bound by its toString.
QString dateText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// Scope on the record's asset for the statements that test the asset in a sub-select.
QString assetSubselect(const DeptScope &scope, QVariantList *values)
{
    *values += scope.values();
    return QStringLiteral("(F_mainID in (select F_mainID from t_Assets where F_delFlag = 0 ") +
           scope.clause(QStringLiteral("F_useDept")) + QStringLiteral(")) ");
}

} // namespace

// Each fragment begins with "and", so it needs a statement whose where clause is already open. It
// appends one bound value per '?' it writes, in order, and each LIKE carries the dialect's escape
// clause so escaped characters match literally.
QString QueryStore::fragment(const QueryCriterion &c, QVariantList *values)
{
    const QString col = checkedName(c.column.name);
    const QString escape = Dialect::likeEscapeClause();
    switch (c.op) {
    case QueryCriterion::StartsWith:
        *values << Dialect::escapeLike(c.value.toString()) + QStringLiteral("%");
        return QStringLiteral("and %1 like ?").arg(col) + escape;
    case QueryCriterion::Contains:
        *values << contains(c.value.toString());
        return QStringLiteral("and %1 like ?").arg(col) + escape;
    // Both columns get the same bound text, one value for each of the two placeholders.
    case QueryCriterion::EitherContains:
        *values << contains(c.value.toString()) << contains(c.value.toString());
        return QStringLiteral("and (%1 like ?").arg(col) + escape + QStringLiteral("or %1 like ?").arg(checkedName(c.column2.name)) +
               escape + QStringLiteral(") ");
    case QueryCriterion::AtLeast:
        *values << dateText(c.value);
        return QStringLiteral("and %1 >= ? ").arg(col);
    case QueryCriterion::AtMost:
        *values << dateText(c.value);
        return QStringLiteral("and %1 <= ? ").arg(col);
    case QueryCriterion::InCategory: {
        QString path = c.value.toString().trimmed();
        while (path.endsWith(QLatin1Char('\\')) && path.size() > 2)
            path.chop(1);
        *values << path << Dialect::escapeLike(path + QLatin1Char('\\')) + QStringLiteral("%");
        return QStringLiteral("and (%1 = ? or %1 like ?").arg(col) + escape + QStringLiteral(") ");
    }
    // The condition tests the record's F_mainID against t_Assets, so col here names a t_Assets
    // column.
    case QueryCriterion::AssetContains:
        *values << contains(c.value.toString());
        return QStringLiteral("and F_mainID in (select F_mainID from t_Assets where %1 like ?").arg(col) + escape +
               QStringLiteral(") ");
    }
    // An op outside the enum adds neither text nor values.
    return QString();
}

RowSource QueryStore::recordStatement(Records kind, const DeptScope &scope, const QList<QueryCriterion> &criteria)
{
    RowSource st;
    // Each order ends in the record's key: pages read apart neither repeat nor skip a row.
    switch (kind) {
    case Records::Repairs:
        st.sql = QStringLiteral(
            "select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,xl.F_sendDate,xl.F_memo1,"
            "xl.F_wxDate,xl.F_wxprice,xl.F_memo2, xl.F_memo3,xl.F_STemp,xl.F_PZemp, xl.F_ID as xl_ID from t_assetXL "
            "as xl left join t_assets as t on xl.F_mainID = t.F_ID Where (t.F_delFlag = 0) ");
        st.orderBy(QStringLiteral("F_code")).keyedBy({QStringLiteral("xl_ID")});
        break;
    case Records::Changes:
        st.sql = QStringLiteral("select * from t_BGrec  where ") + assetSubselect(scope, &st.values);
        st.orderBy(QStringLiteral("F_ZCcode")).keyedBy({QStringLiteral("F_ID")});
        break;
    case Records::Loans:
        st.sql = QStringLiteral("select * from t_AssetJY  where ") + assetSubselect(scope, &st.values);
        st.orderBy(QStringLiteral("F_ZCcode")).keyedBy({QStringLiteral("F_ID")});
        break;
    case Records::Accessories:
        st.sql = QStringLiteral(
            "select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,s.F_code as s_code,"
            "s.F_name as s_name,s.F_spec as S_spec, s.F_address as s_address,s.F_unit as s_unit,s.F_amount as "
            "s_amount, s.F_price as s_price, s.F_totalprice as s_totalprice, s.F_memo1 as s_memo1, s.F_ID as s_ID, "
            "t.F_ID as t_ID from T_SetREC as S left join t_assets as t on s.F_mainID = t.F_mainID "
            "Where (t.F_delFlag = 0) ");
        st.orderBy(QStringLiteral("F_code")).keyedBy({QStringLiteral("s_ID"), QStringLiteral("t_ID")});
        break;
    case Records::Documents:
        st.sql = QStringLiteral(
            "select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,fl.F_FileDate as "
            "fl_fileDate,fl.F_filetype as fl_fileType, fl.F_fileName as Fl_fileName,fl.F_empName as fl_empName,"
            "fl.F_address as fl_address, fl.F_memo1 as fl_memo1,fl.F_memo2 as fl_memo2, fl.F_ID as fl_ID, "
            "t.F_ID as t_ID from T_fileREC as fl left join t_assets as t on fl.F_mainID = t.F_mainID "
            "Where (t.F_delFlag = 0) ");
        st.orderBy(QStringLiteral("F_code")).keyedBy({QStringLiteral("fl_ID"), QStringLiteral("t_ID")});
        break;
    }
    // The joined statements filter the department on the asset's column here. Changes and Loans
    // carry the scope inside assetSubselect, which appended its values already; either way the
    // scope's values come before any criterion's, as their text does.
    if (kind == Records::Repairs || kind == Records::Accessories || kind == Records::Documents) {
        st.sql += scope.clause(QStringLiteral("t.F_useDept"));
        st.values += scope.values();
    }
    // The statements that join the asset name its columns "t." and the record's by the record
    // table's alias.
    const QString recordAlias = kind == Records::Repairs       ? QStringLiteral("xl.")
                                : kind == Records::Accessories ? QStringLiteral("s.")
                                : kind == Records::Documents   ? QStringLiteral("fl.")
                                                               : QString();
    const QString assetAlias = recordAlias.isEmpty() ? QString() : QStringLiteral("t.");
    // Prefixes a checked name with the alias of its table: in Repairs an asset field F_code
    // becomes t.F_code and a record field F_wxDate becomes xl.F_wxDate. For Changes and Loans both
    // aliases are empty and names stay bare. fragment checks the prefixed name again, so a name
    // already holding a dot fails there.
    const auto qualified = [&](const QueryField &f) {
        QueryField q = f;
        if (!f.isEmpty())
            q.name = (f.ofAsset ? assetAlias : recordAlias) + checkedName(f.name);
        return q;
    };
    // c is a copy, so the caller's criteria keep their unqualified names.
    for (QueryCriterion c : criteria) {
        c.column = qualified(c.column);
        c.column2 = qualified(c.column2);
        st.sql += fragment(c, &st.values);
    }
    return st;
}

// Criteria go to the run unqualified, each as its own fragment with only its own values, so their
// columns must be ones the run's statement can name bare.
void QueryStore::addToRun(DepreciationRunOptions &run, const QList<QueryCriterion> &criteria)
{
    for (const QueryCriterion &c : criteria) {
        QVariantList values;
        const QString f = fragment(c, &values);
        run.where(f, values);
    }
}

// The left join keeps every work-table row; one without a matching asset gets nulls in the added
// columns.
RowSource QueryStore::detailDisplayStatement()
{
    return RowSource(QStringLiteral("select t.*,A.F_spec,A.F_factory,A.F_GBcode,A.F_memo1,A.F_buildDate from "
                                    "tempZJtj as t Left join T_Assets as A on t.F_mainID = A.F_ID"))
        .orderBy(QStringLiteral("F_code"))
        .keyedBy({QStringLiteral("F_mainID")});
}

// Position 3 gives F_useDept, while 7 or -1 fall back to F_type; only these fixed names ever reach
// the grouping SQL.
QString QueryStore::groupColumn(int position)
{
    static const char *const columns[] = {"F_type", "F_name", "F_addtype", "F_useDept", "F_useState", "F_address",
                                          "F_user"};
    if (position < 0 || position >= 7)
        return QStringLiteral("F_type");
    return QLatin1String(columns[position]);
}

QStringList QueryStore::statDimensions(Database &db)
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("select f_name from cfg_stat order by F_ID"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

int QueryStore::workTableRows(Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from tempZJtj")).toInt();
}

// Only rows whose asset exists with a non-zero original value are updated, so no division by zero
// runs; the others keep their F_rate.
void QueryStore::computeRates(Database &db)
{
    // The work table keeps the computed figures only: the original value is the asset's.
    db.exec(QStringLiteral("update tempZJcalc set F_rate = F_leijiZJ / (select A.F_OriginValue from t_Assets as A "
                           "where A.F_ID = tempZJcalc.F_mainID) where exists (select 1 from t_Assets as A where "
                           "A.F_ID = tempZJcalc.F_mainID and A.F_OriginValue <> 0)"));
}

// The grouping column is renamed F_name in the output, so the order and key name the alias, not
// the column.
RowSource QueryStore::groupedStatement(int position)
{
    const QString g = groupColumn(position);
    // One row for each value of the column: the value is the key.
    return RowSource(QStringLiteral("select ") + g +
                     QStringLiteral(" as F_name,sum(F_amount) as F_amount,sum(F_OriginValue) as F_OriginValue, "
                                    "sum(F_endValue) as F_endValue,sum(F_leijiZJ) as F_leijiZJ,sum(F_endZJ) as "
                                    "F_endZJ, sum(F_rate) as F_rate from tempZJtj group by ") +
                     g)
        .orderBy(QStringLiteral("F_name"))
        .keyedBy({QStringLiteral("F_name")});
}

RowSource QueryStore::reminderStatement(Database &db, const QDate &today, int days, const DeptScope &scope)
{
    const QString from = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Negative days count as zero, so the range is today only; days = 30 ends it thirty days on.
    const QString to = today.addDays(qMax(0, days)).toString(QStringLiteral("yyyy-MM-dd"));
    // Whole days from today to a date column.
    auto daysTo = [&db](const QString &column) {
        return db.dialect().daysFromBoundDate(column);
    };
    RowSource st;
    // Both halves of the union all have sixteen columns, and the result takes its column names
    // from this first select; F_kind 0 marks client rows.
    st.sql = QStringLiteral("select F_name,F_linkman,F_phone,F_address,F_dqcode,F_dqtype, F_dqNum,F_buyDate,"
                            "F_begDate,F_endDate,F_empname,F_FWname, F_suppler,") +
             daysTo(QStringLiteral("f_awokeDate")) +
             QStringLiteral(" as F_num, 0 as F_kind, F_ID as F_order from t_client where f_awokeDate >= ? and "
                            "f_awokeDate <= ? ");
    st.values << from << from << to;
    // Loans not returned (no return date) whose planned return date is due or has passed.
    st.sql += QStringLiteral("union all select F_JYname,F_JYdept,'',?,F_ZCcode,F_ZCname,F_Amount,F_JYdate,F_JYdate,"
                             "F_NHdate,F_EmpName,F_user,'',") +
              daysTo(QStringLiteral("F_NHdate")) +
              QStringLiteral(" as F_num, 1 as F_kind, F_ID as F_order from t_AssetJY where F_NHdate >= '1901-08-14' "
                             "and F_NHdate <= ? and (F_GHdate is null or F_GHdate < '1901-08-14') and ") +
              assetSubselect(scope, &st.values);
    // The values of the loan part, in the order of their placeholders.
    QVariantList loan;
    // The translated text fills the fourth column of loan rows, under F_address, as the loan
    // part's first placeholder; then come from and to, then the scope's values.
    loan << QObject::tr("借用资产应归还") << from << to;
    loan += scope.values();
    // The list is set whole here in placeholder order, the client part's three values and then the
    // loan part's, replacing what was appended to st.values above.
    st.values = QVariantList{from, from, to} + loan;
    // F_order is each table's own F_ID, unique only within its kind, so the key pairs it with
    // F_kind; rows come by kind, then by days.
    return st.orderBy(QStringLiteral("F_kind")).orderBy(QStringLiteral("F_num")).keyedBy({QStringLiteral("F_kind"), QStringLiteral("F_order")});
}

} // namespace toreval
