#include "SheetReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStringDecoder>

#include <freexl.h>
#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cmath>
#include <exception>
#include <map>
#include <memory>

namespace toreval {

int SheetTable::columnOf(const QString &heading) const
{
    const QString wanted = heading.trimmed();
    for (int i = 0; i < headings.size(); ++i)
        if (headings.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// Rows of cells read in any order, turned into a SheetTable at the end.
struct Grid
{
    QList<QVector<QVariant>> rows;
    int columns = 0;

    void set(int row, int col, const QVariant &value)
    {
        if (row < 0 || col < 0)
            return;
        while (rows.size() <= row)
            rows.append(QVector<QVariant>());
        QVector<QVariant> &r = rows[row];
        if (r.size() <= col)
            r.resize(col + 1);
        r[col] = value;
        columns = std::max(columns, col + 1);
    }
};

bool isEmptyCell(const QVariant &v)
{
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

void toTable(Grid &grid, const QString &name, SheetTable *out)
{
    out->name = name;
    out->headings.clear();
    out->rows.clear();
    // Rows and columns that hold nothing at the end are no part of the table.
    while (!grid.rows.isEmpty() &&
           std::all_of(grid.rows.last().cbegin(), grid.rows.last().cend(), isEmptyCell))
        grid.rows.removeLast();
    if (grid.rows.isEmpty())
        return;
    const QVector<QVariant> &head = grid.rows.first();
    int width = int(head.size());
    while (width > 0 && isEmptyCell(head.at(width - 1)))
        --width;
    for (int c = 0; c < width; ++c) {
        QString h = head.at(c).typeId() == QMetaType::Double
                        ? QString::number(head.at(c).toDouble(), 'g', 15)
                        : head.at(c).toString().trimmed();
        if (h.isEmpty())
            h = QStringLiteral("F%1").arg(c + 1);
        out->headings << h;
    }
    out->rows.reserve(grid.rows.size() - 1);
    for (qsizetype r = 1; r < grid.rows.size(); ++r) {
        QVector<QVariant> row = std::move(grid.rows[r]);
        row.resize(width);
        out->rows.append(std::move(row));
    }
    grid.rows.clear();
}

// Days since 1899-12-30 (the spreadsheet date serial) as a date.
QDate dateFromSerial(double serial, const QDate &origin)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return QDate();
    return origin.addDays(qint64(std::floor(serial)));
}

// True for a number format that shows a date.
bool isDateFormatCode(const QString &code)
{
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (ch == QLatin1Char('['))
            ++bracket;
        else if (ch == QLatin1Char(']'))
            bracket = std::max(0, bracket - 1);
        else if (bracket == 0)
            plain += ch.toLower();
    }
    if (plain.contains(QLatin1String("general")))
        return false;
    return plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('e'));
}

bool isBuiltinDateFormat(size_t id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// ---- .xlsx and .ods through orcus

namespace ss = orcus::spreadsheet;
using namespace orcus::spreadsheet;

class Styles : public ss::iface::import_styles
{
public:
    // number format identifier -> its code; cell format index -> number format identifier
    std::map<size_t, QString> codes;
    std::vector<size_t> xfFormats;

    bool isDateXf(size_t xf) const
    {
        if (xf >= xfFormats.size())
            return false;
        const size_t id = xfFormats[xf];
        const auto it = codes.find(id);
        if (it != codes.end())
            return isDateFormatCode(it->second);
        return isBuiltinDateFormat(id);
    }

    void set_number_format_identifier(size_t id) override { m_id = id; }
    void set_number_format_code(std::string_view s) override
    {
        m_code = QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    size_t commit_number_format() override
    {
        codes[m_id] = m_code;
        m_code.clear();
        return m_id;
    }
    void set_xf_number_format(size_t index) override { m_xfFormat = index; }
    size_t commit_cell_xf() override
    {
        xfFormats.push_back(m_xfFormat);
        m_xfFormat = 0;
        return xfFormats.size() - 1;
    }

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(underline_t) override {}
    void set_font_underline_width(underline_width_t) override {}
    void set_font_underline_mode(underline_mode_t) override {}
    void set_font_underline_type(underline_type_t) override {}
    void set_font_underline_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_font_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_strikethrough_style(strikethrough_style_t) override {}
    void set_strikethrough_type(strikethrough_type_t) override {}
    void set_strikethrough_width(strikethrough_width_t) override {}
    void set_strikethrough_text(strikethrough_text_t) override {}
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(fill_pattern_t) override {}
    void set_fill_fg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_fill_bg_color(color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override {}
    void set_border_style(border_direction_t, border_style_t) override {}
    void set_border_color(border_direction_t, color_elem_t, color_elem_t, color_elem_t, color_elem_t) override {}
    void set_border_width(border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(hor_alignment_t) override {}
    void set_xf_vertical_alignment(ver_alignment_t) override {}
    size_t commit_cell_style_xf() override { return 0; }
    size_t commit_dxf() override { return 0; }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    size_t m_id = 0;
    QString m_code;
    size_t m_xfFormat = 0;
};

class SharedStrings : public ss::iface::import_shared_strings
{
public:
    std::vector<QString> strings;
    std::unordered_map<std::string, size_t> index;

    size_t append(std::string_view s) override
    {
        strings.push_back(QString::fromUtf8(s.data(), qsizetype(s.size())));
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override
    {
        const std::string key(s);
        const auto it = index.find(key);
        if (it != index.end())
            return it->second;
        const size_t i = append(s);
        index.emplace(key, i);
        return i;
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { m_segments += std::string(s); }
    size_t commit_segments() override
    {
        const size_t i = append(m_segments);
        m_segments.clear();
        return i;
    }

private:
    std::string m_segments;
};

class GlobalSettings : public ss::iface::import_global_settings
{
public:
    QDate origin{1899, 12, 30};
    void set_origin_date(int year, int month, int day) override { origin = QDate(year, month, day); }
    void set_default_formula_grammar(ss::formula_grammar_t g) override { m_grammar = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return m_grammar; }
    void set_character_set(orcus::character_set_t) override {}

private:
    ss::formula_grammar_t m_grammar = ss::formula_grammar_t::xlsx;
};

// Cell references in A1 form ("B7", "$B$7", "Sheet1!B7"), ranges "A1:C9".
class References : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view text) override
    {
        std::string_view a = text;
        const size_t bang = a.rfind('!');
        if (bang != std::string_view::npos)
            a = a.substr(bang + 1);
        ss::src_address_t out{0, 0, 0};
        int col = 0, row = 0;
        bool letters = false, digits = false;
        for (char ch : a) {
            if (ch == '$')
                continue;
            if (ch >= 'a' && ch <= 'z')
                ch = char(ch - 'a' + 'A');
            if (ch >= 'A' && ch <= 'Z' && !digits) {
                col = col * 26 + (ch - 'A' + 1);
                letters = true;
            } else if (ch >= '0' && ch <= '9' && letters) {
                row = row * 10 + (ch - '0');
                digits = true;
            } else {
                throw orcus::invalid_arg_error("invalid cell reference");
            }
        }
        if (!letters || !digits)
            throw orcus::invalid_arg_error("invalid cell reference");
        out.column = col - 1;
        out.row = row - 1;
        return out;
    }
    ss::src_range_t resolve_range(std::string_view text) override
    {
        const size_t colon = text.find(':');
        ss::src_range_t r;
        r.first = resolve_address(text.substr(0, colon));
        r.last = colon == std::string_view::npos ? r.first : resolve_address(text.substr(colon + 1));
        return r;
    }
};

class Sheet;

// The formula cells' results as the file stores them.
class Formula : public ss::iface::import_formula
{
public:
    explicit Formula(Sheet *sheet) : m_sheet(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        m_row = row;
        m_col = col;
        m_value = QVariant();
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        m_value = QString::fromUtf8(value.data(), qsizetype(value.size()));
    }
    void set_result_value(double value) override { m_value = value; }
    void set_result_bool(bool value) override { m_value = value; }
    void set_result_empty() override { m_value = QVariant(); }
    void commit() override;

private:
    Sheet *m_sheet;
    ss::row_t m_row = 0;
    ss::col_t m_col = 0;
    QVariant m_value;
};

class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(bool keep, const SharedStrings &strings) : m_keep(keep), m_strings(strings), m_formula(this) {}
    Grid grid;
    std::map<std::pair<int, int>, size_t> formats; // (row, col) -> cell format
    struct FormatRange
    {
        int row0, col0, row1, col1;
        size_t xf;
    };
    std::vector<FormatRange> ranges;
    std::vector<std::pair<std::pair<int, int>, size_t>> pendingStrings;

    void put(int row, int col, const QVariant &v)
    {
        if (m_keep)
            grid.set(row, col, v);
    }

    ss::iface::import_formula *get_formula() override { return m_keep ? &m_formula : nullptr; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        put(row, col, QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        if (m_keep)
            pendingStrings.push_back({{row, col}, sindex});
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override { put(row, col, value); }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { put(row, col, value); }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int, int, double) override
    {
        put(row, col, QDate(year, month, day));
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override
    {
        if (m_keep)
            formats[{row, col}] = xf;
    }
    void set_format(ss::row_t row0, ss::col_t col0, ss::row_t row1, ss::col_t col1, size_t xf) override
    {
        if (m_keep)
            ranges.push_back({row0, col0, row1, col1, xf});
    }
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override
    {
        if (!m_keep || row >= grid.rows.size() || col >= grid.rows.at(row).size())
            return;
        const QVariant v = grid.rows.at(row).at(col);
        for (ss::row_t r = 1; r <= size; ++r)
            put(row + r, col, v);
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    // Strings and date formats once the whole file is read.
    void finish(const Styles &styles, const QDate &origin)
    {
        for (const auto &[pos, id] : pendingStrings)
            if (id < m_strings.strings.size())
                grid.set(pos.first, pos.second, m_strings.strings[id]);
        pendingStrings.clear();
        auto toDate = [&](int row, int col) {
            if (row >= grid.rows.size() || col >= grid.rows.at(row).size())
                return;
            QVariant &v = grid.rows[row][col];
            if (v.typeId() == QMetaType::Double) {
                const QDate d = dateFromSerial(v.toDouble(), origin);
                if (d.isValid())
                    v = d;
            }
        };
        for (const FormatRange &r : ranges) {
            if (!styles.isDateXf(r.xf))
                continue;
            for (int row = r.row0; row <= std::min<int>(r.row1, int(grid.rows.size()) - 1); ++row)
                for (int col = r.col0; col <= r.col1 && col < grid.rows.at(row).size(); ++col)
                    if (!formats.count({row, col}))
                        toDate(row, col);
        }
        for (const auto &[pos, xf] : formats)
            if (styles.isDateXf(xf))
                toDate(pos.first, pos.second);
    }

private:
    bool m_keep;
    const SharedStrings &m_strings;
    Formula m_formula;
};

void Formula::commit()
{
    m_sheet->put(m_row, m_col, m_value);
}

class Factory : public ss::iface::import_factory
{
public:
    // wanted: the sheet whose cells are kept; -1 keeps none (names only).
    explicit Factory(int wanted) : m_wanted(wanted) {}
    QStringList names;
    std::vector<std::unique_ptr<Sheet>> sheets;
    Styles styles;
    SharedStrings strings;
    GlobalSettings settings;
    References references;

    ss::iface::import_global_settings *get_global_settings() override { return &settings; }
    ss::iface::import_shared_strings *get_shared_strings() override { return &strings; }
    ss::iface::import_styles *get_styles() override { return &styles; }
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &references;
    }
    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
        sheets.push_back(std::make_unique<Sheet>(index == m_wanted, strings));
        return sheets.back().get();
    }
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        const int i = int(names.indexOf(QString::fromUtf8(name.data(), qsizetype(name.size()))));
        return i < 0 ? nullptr : sheets[size_t(i)].get();
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        return index < 0 || size_t(index) >= sheets.size() ? nullptr : sheets[size_t(index)].get();
    }
    void finalize() override {}

private:
    int m_wanted;
};

bool readOrcus(const QString &file, SheetReader::Format format, int wanted, Factory *factory, QString *error)
{
    try {
        const std::string path = QFile::encodeName(file).toStdString();
        if (format == SheetReader::Format::Xlsx) {
            orcus::orcus_xlsx app(factory);
            app.read_file(path);
        } else {
            orcus::orcus_ods app(factory);
            app.read_file(path);
        }
    } catch (const std::exception &e) {
        if (error)
            *error = QStringLiteral("文件无法读取：%1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (wanted >= 0 && size_t(wanted) < factory->sheets.size())
        factory->sheets[size_t(wanted)]->finish(factory->styles, factory->settings.origin);
    return true;
}

// ---- .xls through FreeXL

class XlsFile
{
public:
    ~XlsFile()
    {
        if (handle)
            freexl_close(handle);
    }
    bool open(const QString &file, QString *error)
    {
        if (freexl_open(QFile::encodeName(file).constData(), &handle) != FREEXL_OK) {
            handle = nullptr;
            if (error)
                *error = QStringLiteral("不是可以读取的 Excel 97-2003 工作簿");
            return false;
        }
        return true;
    }
    QStringList names() const
    {
        QStringList out;
        unsigned int count = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return out;
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
            out << QString::fromUtf8(name ? name : "");
        }
        return out;
    }
    bool read(int index, Grid *grid, QString *error)
    {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
            if (error)
                *error = QStringLiteral("工作表无法读取");
            return false;
        }
        grid->rows.reserve(int(rows));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    grid->set(int(r), c, double(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    grid->set(int(r), c, cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    grid->set(int(r), c, QString::fromUtf8(cell.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    grid->set(int(r), c,
                              QDate::fromString(QString::fromLatin1(cell.value.text_value).left(10),
                                                QStringLiteral("yyyy-MM-dd")));
                    break;
                case FREEXL_CELL_TIME:
                    grid->set(int(r), c, QString::fromLatin1(cell.value.text_value));
                    break;
                default:
                    break;
                }
            }
        }
        return true;
    }

private:
    const void *handle = nullptr;
};

QString csvSheetName(const QString &file)
{
    return QFileInfo(file).completeBaseName();
}

bool readCsv(const QString &file, Grid *grid, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("文件无法打开：%1").arg(f.errorString());
        return false;
    }
    QList<QStringList> rows = SheetReader::parseCsv(SheetReader::decodeCsv(f.readAll()));
    grid->rows.reserve(rows.size());
    // Each parsed row is freed as soon as it is in the grid.
    while (!rows.isEmpty()) {
        const QStringList fields = rows.takeFirst();
        QVector<QVariant> row(fields.size());
        for (int c = 0; c < fields.size(); ++c)
            if (!fields.at(c).isEmpty())
                row[c] = fields.at(c);
        grid->columns = std::max(grid->columns, int(fields.size()));
        grid->rows.append(std::move(row));
    }
    return true;
}

} // namespace

SheetReader::Format SheetReader::formatOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Format::Unknown;
    const QByteArray head = f.read(4096);
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return Format::Xls;
    if (head.startsWith("PK\x03\x04")) {
        // An OpenDocument file names its type in the first entry, "mimetype".
        if (head.contains("application/vnd.oasis.opendocument.spreadsheet"))
            return Format::Ods;
        return Format::Xlsx;
    }
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return Format::Csv;
    return Format::Unknown;
}

bool SheetReader::sheetNames(const QString &file, QStringList *names, QString *error)
{
    names->clear();
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：%1").arg(file);
        return false;
    }
    switch (formatOf(file)) {
    case Format::Xls: {
        XlsFile xls;
        if (!xls.open(file, error))
            return false;
        *names = xls.names();
        break;
    }
    case Format::Xlsx:
    case Format::Ods: {
        Factory factory(-1);
        if (!readOrcus(file, formatOf(file), -1, &factory, error))
            return false;
        *names = factory.names;
        break;
    }
    case Format::Csv:
        *names = QStringList{csvSheetName(file)};
        break;
    case Format::Unknown:
        if (error)
            *error = QStringLiteral("不是可以读取的工作簿（.xls、.xlsx、.ods 或 .csv）");
        return false;
    }
    if (names->isEmpty()) {
        if (error)
            *error = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    return true;
}

bool SheetReader::readSheet(const QString &file, const QString &name, SheetTable *out, QString *error,
                            QStringList *sheetNamesOut)
{
    QStringList names;
    const Format format = formatOf(file);
    Grid grid;
    QString sheetName;
    if (format == Format::Csv) {
        sheetName = csvSheetName(file);
        if (!name.isEmpty() && name != sheetName) {
            if (error)
                *error = QStringLiteral("工作簿中没有工作表“%1”").arg(name);
            return false;
        }
        if (!readCsv(file, &grid, error))
            return false;
    } else if (format == Format::Xls) {
        XlsFile xls;
        if (!xls.open(file, error))
            return false;
        names = xls.names();
        const int index = name.isEmpty() ? 0 : int(names.indexOf(name));
        if (index < 0 || index >= names.size()) {
            if (error)
                *error = QStringLiteral("工作簿中没有工作表“%1”").arg(name);
            return false;
        }
        sheetName = names.at(index);
        if (!xls.read(index, &grid, error))
            return false;
    } else if (format == Format::Xlsx || format == Format::Ods) {
        if (!name.isEmpty() && !sheetNames(file, &names, error))
            return false;
        const int index = name.isEmpty() ? 0 : int(names.indexOf(name));
        if (index < 0) {
            if (error)
                *error = QStringLiteral("工作簿中没有工作表“%1”").arg(name);
            return false;
        }
        Factory factory(index);
        if (!readOrcus(file, format, index, &factory, error))
            return false;
        names = factory.names;
        if (factory.sheets.empty()) {
            if (error)
                *error = QStringLiteral("工作簿中没有工作表");
            return false;
        }
        sheetName = names.at(index);
        grid = std::move(factory.sheets[size_t(index)]->grid);
    } else {
        return sheetNames(file, &names, error);
    }
    if (format == Format::Csv)
        names = QStringList{sheetName};
    if (sheetNamesOut)
        *sheetNamesOut = names;
    toTable(grid, sheetName, out);
    return true;
}

QString SheetReader::decodeCsv(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) {
        const QString decoded = gbk.decode(bytes);
        if (!gbk.hasError())
            return decoded;
    }
    return text;
}

QList<QStringList> SheetReader::parseCsv(const QString &text)
{
    QList<QStringList> rows;
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    QChar separator = QLatin1Char(',');
    if (!firstLine.contains(QLatin1Char(','))) {
        if (firstLine.contains(QLatin1Char(';')))
            separator = QLatin1Char(';');
        else if (firstLine.contains(QLatin1Char('\t')))
            separator = QLatin1Char('\t');
    }
    QStringList row;
    QString field;
    bool quoted = false;
    bool rowHasContent = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            rowHasContent = true;
        } else if (ch == separator) {
            row << field;
            field.clear();
            rowHasContent = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (rowHasContent || !field.isEmpty()) {
                row << field;
                rows << row;
            } else {
                rows << QStringList();
            }
            row.clear();
            field.clear();
            rowHasContent = false;
        } else {
            field += ch;
            rowHasContent = true;
        }
    }
    if (rowHasContent || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace toreval
