#pragma once
// Properties of what is selected in the designer: an object (name, position and size in mm,
// text, font, alignment, frame, fill, display format), a band (name, kind, height, data source,
// group condition, records across, keys) or, with nothing selected, the page (paper,
// orientation, margins) and the report's title. Every change is one undoable step.

#include "reports/ReportModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace toreval {

class DataSourceRegistry;
class DesignDocument;

class DesignPropertyPanel : public QWidget
{
    Q_OBJECT
public:
    enum PageIndex { PagePage, BandPage, ObjectPage };

    DesignPropertyPanel(DesignDocument *document, DataSourceRegistry *registry, QWidget *parent = nullptr);

    int currentPage() const;
    void refresh();
    // Puts the cursor into the selected object's text.
    void focusText();
    // Shows the page's settings and puts the cursor on the paper size.
    void focusPage();

private:
    QWidget *buildPagePage();
    QWidget *buildBandPage();
    QWidget *buildObjectPage();
    void refreshPage();
    void refreshBand(const ReportBand &band);
    void refreshObject(const ReportObject &o, int count);

    void editPage(const QString &key, const std::function<void(Report &)> &change);
    void editBand(const QString &key, const std::function<void(ReportBand &)> &change);
    // Applies to every selected object (name, text and geometry only reach a single one).
    void editObjects(const QString &key, const std::function<void(ReportObject &)> &change);
    void pickColour(const QString &key, QColor ReportObject::*member, const QString &title);
    QStringList fieldReferences(const QString &source) const;
    QStringList fieldNames(const QString &source) const;
    QString sourceForCondition(const ReportBand &band) const;

    QDoubleSpinBox *mmSpin(const QString &name, double minimum = 0);

    DesignDocument *m_document;
    DataSourceRegistry *m_registry;
    bool m_updating = false;

    QLabel *m_heading = nullptr;
    QStackedWidget *m_stack = nullptr;

    // Page
    QLineEdit *edtReportTitle = nullptr;
    QComboBox *cbbPaper = nullptr;
    QDoubleSpinBox *spnPaperWidth = nullptr;
    QDoubleSpinBox *spnPaperHeight = nullptr;
    QComboBox *cbbOrientation = nullptr;
    QDoubleSpinBox *spnMarginLeft = nullptr;
    QDoubleSpinBox *spnMarginTop = nullptr;
    QDoubleSpinBox *spnMarginRight = nullptr;
    QDoubleSpinBox *spnMarginBottom = nullptr;
    QLabel *lblPrintable = nullptr;

    // Band
    QFormLayout *m_bandForm = nullptr;
    QLineEdit *edtBandName = nullptr;
    QComboBox *cbbBandKind = nullptr;
    QDoubleSpinBox *spnBandHeight = nullptr;
    QComboBox *cbbDataSource = nullptr;
    QSpinBox *spnRowCount = nullptr;
    QComboBox *cbbCondition = nullptr;
    QSpinBox *spnColumns = nullptr;
    QDoubleSpinBox *spnColumnWidth = nullptr;
    QDoubleSpinBox *spnColumnGap = nullptr;
    QComboBox *cbbMasterKey = nullptr;
    QComboBox *cbbDetailKey = nullptr;
    QCheckBox *chkStartNewPage = nullptr;
    QCheckBox *chkPrintOnFirstPage = nullptr;
    QCheckBox *chkPrintIfEmpty = nullptr;

    // Object
    QLabel *lblObjectKind = nullptr;
    QLineEdit *edtObjectName = nullptr;
    QDoubleSpinBox *spnLeft = nullptr;
    QDoubleSpinBox *spnTop = nullptr;
    QDoubleSpinBox *spnWidth = nullptr;
    QDoubleSpinBox *spnHeight = nullptr;
    QGroupBox *grpText = nullptr;
    QLabel *lblText = nullptr;
    QPlainTextEdit *memText = nullptr;
    QCheckBox *chkExpressions = nullptr;
    QCheckBox *chkWordWrap = nullptr;
    QCheckBox *chkKeepAspect = nullptr;
    QPushButton *btnPictureFile = nullptr;
    QCheckBox *chkShowText = nullptr;
    QGroupBox *grpFont = nullptr;
    QFontComboBox *cbbFontFamily = nullptr;
    QDoubleSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr;
    QCheckBox *chkItalic = nullptr;
    QCheckBox *chkUnderline = nullptr;
    QToolButton *btnTextColor = nullptr;
    QComboBox *cbbHAlign = nullptr;
    QComboBox *cbbVAlign = nullptr;
    QGroupBox *grpFrame = nullptr;
    QWidget *m_frameSides = nullptr;
    QCheckBox *chkFrameLeft = nullptr;
    QCheckBox *chkFrameTop = nullptr;
    QCheckBox *chkFrameRight = nullptr;
    QCheckBox *chkFrameBottom = nullptr;
    QDoubleSpinBox *spnFrameWidth = nullptr;
    QToolButton *btnFrameColor = nullptr;
    QCheckBox *chkFill = nullptr;
    QToolButton *btnFillColor = nullptr;
    QGroupBox *grpFormat = nullptr;
    QComboBox *cbbFormatKind = nullptr;
    QComboBox *cbbFormatPattern = nullptr;
};

} // namespace toreval
