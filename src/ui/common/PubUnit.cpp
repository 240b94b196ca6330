/*
 * Shared helpers for windows: painting a one-pixel 3D frame, checking and decoding picture files,
 * steering the input-method hints of text controls, and enabling a window's query buttons.
 * ApplyImeName reads the login state's ImeName once and passes it down a depth-first walk of the
 * widget tree. In that walk, isTextControl picks the controls and applyTo sets their hints and the
 * "imeName" property. Each entry point that takes a widget or painter returns at once when it is
 * null.
 */
#include "PubUnit.h"

#include "LoginState.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

namespace toreval {

void DrawBorder3D(QPainter *canvas, int left, int top, int style, int height, int width)
{
    if (!canvas)
        return;
    const QColor white(255, 255, 255);
    const QColor grey(128, 128, 128);
    const QColor first = style == 1 ? white : grey;
    const QColor second = style == 1 ? grey : white;
    const int right = left + width;
    const int bottom = top + height;

    // The painter's state is saved and restored so the caller's pen, brush and render hints come
    // back unchanged; antialiasing is off so each one-pixel line covers whole pixels.
    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing, false);
    canvas->setBrush(Qt::NoBrush);
    QPen pen(first);
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    canvas->setPen(pen);
    // (right, top) -> (left, top) -> (left, bottom), the end point excluded.
    canvas->drawLine(QPoint(right, top), QPoint(left, top));
    // With height 0 (top 10, bottom 10) bottom - 1 is 9, below top, so the left edge is skipped;
    // the right-edge check below skips the same way, leaving only the two horizontal lines.
    if (bottom - 1 >= top)
        canvas->drawLine(QPoint(left, top), QPoint(left, bottom - 1));
    pen.setColor(second);
    canvas->setPen(pen);
    // (left, bottom) -> (right, bottom) -> (right, top), the end point excluded.
    canvas->drawLine(QPoint(left, bottom), QPoint(right, bottom));
    if (bottom >= top + 1)
        canvas->drawLine(QPoint(right, bottom), QPoint(right, top + 1));
    canvas->restore();
}

bool IsJpegFile(const QString &path)
{
    // Only the file name is searched for a dot, so a dot in a folder name never counts:
    // "a.jpg/photo" gives false, while "x.JPG" gives ".jpg" and true.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
}

bool LoadJpegToBitmap(const QString &path, QImage &image, QPixmap &bitmap)
{
    QImageReader reader(path);
    // Applies the transformation stored in the file's metadata, such as its orientation, while
    // decoding.
    reader.setAutoTransform(true);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        image = QImage();
        bitmap = QPixmap();
        return false;
    }
    image = decoded;
    bitmap = QPixmap::fromImage(decoded);
    return true;
}

namespace {

bool isTextControl(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
           qobject_cast<QComboBox *>(w) || qobject_cast<QTableView *>(w);
}

void applyTo(QWidget *w, const QString &imeName)
{
    Qt::InputMethodHints hints = w->inputMethodHints();
    if (!imeName.isEmpty() && w->property("imeChinese").toBool()) {
        // Clears only the ImhPreferLatin bit; the other hints stay as they were.
        hints &= ~Qt::InputMethodHints(Qt::ImhPreferLatin);
        w->setProperty("imeName", imeName);
    } else {
        hints |= Qt::ImhPreferLatin;
        // An invalid QVariant removes the dynamic property instead of storing an empty value.
        w->setProperty("imeName", QVariant());
    }
    w->setInputMethodHints(hints);
    // An editable combo box edits in its own line edit.
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (QLineEdit *edit = combo->lineEdit())
            edit->setInputMethodHints(hints);
    }
}

void applyRecursively(QWidget *container, const QString &imeName)
{
    // Only direct children are visited here; deeper widgets are reached through the recursive
    // call, so controls are met depth-first in child order.
    const QObjectList children = container->children();
    for (QObject *child : children) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        const bool treated = isTextControl(w);
        if (treated)
            applyTo(w, imeName);
        // The inner parts of a text control, a spin box or a combo box are not
        // controls of the window.
        if (!treated && !qobject_cast<QAbstractSpinBox *>(w))
            applyRecursively(w, imeName);
    }
}

} // namespace

void ApplyImeName(QWidget *container)
{
    if (!container)
        return;
    // Trimmed once here, so a name made only of blanks counts as empty and sends every control to
    // the Latin branch.
    applyRecursively(container, LoginState::instance().ImeName.trimmed());
}

void EnableQueryButtons(QWidget *window, bool enabled)
{
    if (!window)
        return;
    static const char *const names[] = {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"};
    for (const char *name : names) {
        // findChild searches all descendants by object name; asking for QObject finds an action as
        // well as a button, and setting the "enabled" property works for both.
        QObject *button = window->findChild<QObject *>(QString::fromLatin1(name));
        if (!button)
            return;
        button->setProperty("enabled", enabled);
    }
}

} // namespace toreval
