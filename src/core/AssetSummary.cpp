/*
 * Builds the multi-line text of one asset from a caller-supplied field lookup. Each line joins a
 * translated label with the field's text, number-formatted values for quantity and residual value,
 * and dates that appear only when they lie after a cutoff. Every field is fetched through value(),
 * so the caller decides where the data comes from. The summary needs no database access of its
 * own.
 */
#include "AssetSummary.h"

#include "core/DisplayFormat.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

namespace toreval {

namespace {
// Translations are looked up under the fixed context "toreval::AssetSummary" without needing a
// QObject.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::AssetSummary", text);
}
} // namespace

QString assetSummary(const std::function<QVariant(const QString &field)> &value)
{
    auto text = [&](const char *field) { return value(QString::fromLatin1(field)).toString(); };
    // A QDate is formatted as yyyy-MM-dd. Any other value keeps only the first ten characters of
    // its text, so "yyyy-MM-dd hh:mm:ss" text drops its time.
    auto dateText = [&](const char *field) {
        const QVariant v = value(QString::fromLatin1(field));
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                               : v.toString().left(10);
    };
    QStringList lines;
    lines << QString();
    lines << tr("  资产编号:") + text("F_code") << tr("  资产名称:") + text("F_name") << tr("  类    型:") + text("F_type")
          << tr("  规格型号:") + text("F_spec") << tr("  制造厂家:") + text("F_factory")
          << tr("  国标编号:") + text("F_GBcode") << tr("  详细配置:") + text("F_memo1");
    // This is a text comparison, and it works because yyyy-MM-dd sorts the same way as the dates
    // do. An empty text never compares greater, so a missing date adds no line.
    if (dateText("F_buildDate") > QLatin1String("1901-08-14"))
        lines << tr("  出厂日期:") + dateText("F_buildDate");
    lines << tr("  使用部门:") + text("F_useDept") << tr("  使用情况:") + text("F_useState")
          << tr("  存放地点:") + text("F_address")
          << tr("  数    量:") + formatNumber(value(QStringLiteral("F_amount")).toDouble(), QStringLiteral(",0.##;-,0.##")) +
                 text("F_unit")
          << tr("  原    值:") + text("F_OriginValue") << tr("  增加方式:") + text("F_addType");
    if (dateText("F_begDate") > QLatin1String("1901-08-14"))
        lines << tr("  入帐日期:") + dateText("F_begDate");
    lines << tr("  净 残 值:") +
                 formatNumber(value(QStringLiteral("F_endValue")).toDouble(), QStringLiteral("￥,0.00;-￥,0.00"))
          << tr("  折旧方法:") + text("F_method") << tr("  使用年限:") + text("F_useYears")
          << tr("  保 管 员:") + text("F_user");
    // The empty first entry makes the text start with a newline, and the joined text has no
    // trailing newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace toreval
