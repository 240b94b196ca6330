/*
 * Maps the register's built-in template names to the kind of rows they print through a fixed
 * table. It gives each kind its sort order and builds the paged list source in that order.
 * sourcesRead parses a template's bands, group conditions and object texts to collect every data
 * source name they use. A caller can then tell whether frxDM alone feeds the template.
 */
#include "RegisterReportSource.h"

#include "ReportExpression.h"

#include "db/Database.h"

namespace toreval {

namespace {

struct RegisterTemplate
{
    const char *name;
    RegisterReportSource::Kind kind;
};

const RegisterTemplate kTemplates[] = {
    {"frAssetBq", RegisterReportSource::Kind::List},
    {"frAssetList", RegisterReportSource::Kind::List},
    {"frAssetDeptList", RegisterReportSource::Kind::ByDepartment},
    {"frAssetCard", RegisterReportSource::Kind::CurrentAsset},
    {"frAssetTypeList", RegisterReportSource::Kind::ByCategory},
    {"frAssetXD", RegisterReportSource::Kind::List},
};

void addSource(QStringList &sources, const QString &name)
{
    // Empty names are skipped, and a name that differs only in case from one already listed is not
    // added again; the first spelling stays.
    if (name.isEmpty())
        return;
    for (const QString &s : std::as_const(sources))
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return;
    sources << name;
}

void addSourcesOf(QStringList &sources, const QList<TextSegment> &segments)
{
    // Only field and aggregate segments name a source; all other segments are ignored.
    for (const TextSegment &seg : segments)
        if (seg.kind == TextSegment::Field || seg.kind == TextSegment::Aggregate)
            addSource(sources, seg.source);
}

} // namespace

RegisterReportSource::Kind RegisterReportSource::kindOf(const QString &templateName)
{
    for (const RegisterTemplate &t : kTemplates)
        if (templateName == QLatin1String(t.name))
            return t.kind;
    return Kind::None;
}

QStringList RegisterReportSource::listTemplates()
{
    QStringList names;
    for (const RegisterTemplate &t : kTemplates)
        if (t.kind != Kind::CurrentAsset)
            names << QString::fromLatin1(t.name);
    return names;
}

QList<SortKey> RegisterReportSource::order(Kind kind)
{
    switch (kind) {
    case Kind::ByDepartment:
        // F_ID comes last so rows with equal department and code keep one fixed order from page to
        // page.
        return {{QStringLiteral("F_useDept")}, {QStringLiteral("F_code")}, {QStringLiteral("F_ID")}};
    case Kind::ByCategory:
        return {{QStringLiteral("F_type")}, {QStringLiteral("F_code")}, {QStringLiteral("F_ID")}};
    default:
        return {{QStringLiteral("F_ID")}};
    }
}

std::shared_ptr<RowSourceDataSource> RegisterReportSource::rows(Database &db, const RowSource &list, Kind kind)
{
    // Rows are read in pages of 500.
    return std::make_shared<RowSourceDataSource>(db, list.withOrder(order(kind)), 500);
}

QStringList RegisterReportSource::sourcesRead(const Report &report)
{
    QStringList sources;
    for (const ReportBand &band : report.bands) {
        addSource(sources, band.dataSource);
        // A group's condition is an expression with or without its brackets.
        const QString condition = band.condition.trimmed();
        // A condition written without brackets is wrapped in them before parsing, so the parser
        // takes the whole condition as an expression rather than as plain text.
        if (!condition.isEmpty())
            addSourcesOf(sources, parseReportText(condition.startsWith(QLatin1Char('['))
                                                      ? condition
                                                      : QLatin1Char('[') + condition + QLatin1Char(']')));
        for (const ReportObject &object : band.objects)
            addSourcesOf(sources, parseReportText(object.text));
    }
    return sources;
}

} // namespace toreval
