/*
 * Builds a modal folder picker: a list of file-system roots, a folder tree below the chosen root,
 * and a label holding the chosen path. The constructor fills the root list, picks the root that
 * the given folder (or the home folder when none is given) lies under, roots the tree there, and
 * then selects the given folder if it exists. Changing the root or the tree's current item
 * rewrites the label, and chosenFolder reads the label back, so the label alone records the
 * choice. Execute runs the dialog through a replaceable runner, which tests set with setRunner.
 */
#include "TDlgSelectPath.h"

#include "ui/common/Placement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace toreval {

namespace {
// A function-local static, so it is built on first use. It stays empty unless setRunner fills it;
// when empty, Execute falls back to exec().
std::function<int(TDlgSelectPath *)> &runner()
{
    static std::function<int(TDlgSelectPath *)> r;
    return r;
}

// The "drives": the roots of the mounted file systems, "/" first.
QStringList driveRoots()
{
    // The root path goes in first, so the list is never empty and a later "/" from the mounted
    // volumes is dropped as a duplicate. Mounts under /proc, /sys, /dev and /run are left out.
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString root = s.rootPath();
        if (!roots.contains(root) && !root.startsWith(QLatin1String("/proc")) && !root.startsWith(QLatin1String("/sys")) &&
            !root.startsWith(QLatin1String("/dev")) && !root.startsWith(QLatin1String("/run")))
            roots << root;
    }
    return roots;
}

// The drive of a folder: the longest root it lies below.
QString driveOf(const QString &folder, const QStringList &roots)
{
    // With roots {"/", "/media/usb"}, "/media/usb/back" gives "/media/usb", while "/media/usbx"
    // gives "/" because a root only matches with a trailing slash appended. best starts at the
    // root path, so a folder under no other root also gets "/".
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString best = QDir::rootPath();
    for (const QString &r : roots)
        if ((path == r || path.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'))) && r.size() > best.size())
            best = r;
    return best;
}
} // namespace

// The given text is trimmed once here; every later use reads m_given.
TDlgSelectPath::TDlgSelectPath(const QString &given, QWidget *parent) : QDialog(parent), m_given(given.trimmed())
{
    setObjectName(QStringLiteral("DlgSelectPath"));
    setWindowTitle(tr("选择文件路径"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("驱动器:"), this), 0, 0);
    m_cbbDrive = new QComboBox(this);
    m_cbbDrive->setObjectName(QStringLiteral("DriveComboBox1"));
    m_cbbDrive->addItems(driveRoots());
    layout->addWidget(m_cbbDrive, 0, 1);

    m_model = new QFileSystemModel(this);
    // Only folders are listed, without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model is rooted at the file-system root, so an index can be looked up for a folder on
    // any of the listed roots.
    m_model->setRootPath(QDir::rootPath());
    m_folders = new QTreeView(this);
    m_folders->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_folders->setModel(m_model);
    // Hides the size, type and date columns, leaving only the folder names.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_folders->hideColumn(c);
    m_folders->header()->hide();
    layout->addWidget(m_folders, 1, 0, 1, 2);

    layout->addWidget(new QLabel(tr("路径名："), this), 2, 0);
    m_lblPath = new QLabel(this);
    m_lblPath->setObjectName(QStringLiteral("lblPath"));
    m_lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblPath, 2, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);

    connect(m_cbbDrive, &QComboBox::currentIndexChanged, this, &TDlgSelectPath::driveChanged);
    // Keeps the label in step with the tree's current folder.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_lblPath->setText(m_model->filePath(current)); });

    // findText gives -1 for a root that is not in the list; max(0, …) then falls back to the first
    // entry, "/".
    const QString drive = driveOf(m_given.isEmpty() ? QDir::homePath() : m_given, driveRoots());
    m_cbbDrive->setCurrentIndex(std::max(0, int(m_cbbDrive->findText(drive))));
    // Called by hand: addItems already set index 0 before the connect at 147, so
    // setCurrentIndex(0) emits nothing, and without this call the tree would never be rooted.
    driveChanged(m_cbbDrive->currentIndex());
    // A given folder that does not exist leaves the tree at its root and the label showing that
    // root.
    if (!m_given.isEmpty() && QFileInfo(m_given).isDir())
        selectFolder(m_given);
    resize(420, 420);
}

void TDlgSelectPath::driveChanged(int index)
{
    const QString root = m_cbbDrive->itemText(index);
    m_folders->setRootIndex(m_model->index(root));
    m_lblPath->setText(root);
}

void TDlgSelectPath::selectFolder(const QString &folder)
{
    // The path is normalised the same way as in driveOf. An invalid index means the model has no
    // entry for it, and the label is left as it was.
    const QModelIndex i = m_model->index(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!i.isValid())
        return;
    m_folders->setCurrentIndex(i);
    m_folders->scrollTo(i);
    // Expanding the folder shows its subfolders straight away.
    m_folders->expand(i);
    m_lblPath->setText(m_model->filePath(i));
}

QString TDlgSelectPath::chosenFolder() const
{
    // The label is selectable but not editable, so this is always a root or a folder that was
    // picked in the tree.
    return m_lblPath->text().trimmed();
}

void TDlgSelectPath::setRunner(std::function<int(TDlgSelectPath *)> r)
{
    runner() = std::move(r);
}

QString TDlgSelectPath::Execute(QWidget *parent, const QString &given)
{
    TDlgSelectPath dlg(given, parent);
    DispFormPos(&dlg, 1);
    const int result = runner() ? runner()(&dlg) : dlg.exec();
    // On acceptance the label's trimmed text is returned; otherwise given is returned exactly as
    // the caller passed it, untrimmed.
    return result == QDialog::Accepted ? dlg.chosenFolder() : given;
}

} // namespace toreval
