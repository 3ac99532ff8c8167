#include "mainwindow/frmMain.h"

#include "app/BundleResources.h"
#include "app/MenuBar1.h"
#include "app/Toolbar1.h"
#include "app/WindowGeometry.h"
#include "app/modVantrel.h"
#include "app/modUsefulFunctions.h"
#include "lang/WindowTranslation.h"
#include "lang/modLanguages.h"
#include "platform/Canvas.h"
#include "mainwindow/DesignGeometry.h"
#include "platform/EventForwarder.h"
#include "platform/ImageWell.h"
#include "app/modMainForm.h"
#include "mainwindow/WindowSplitter.h"
#include "net/modSocial.h"
#include "platform/Form.h"
#include "platform/ListControl.h"
#include "platform/ProgressBar.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>

using designgeometry::Bottom;
using designgeometry::Left;
using designgeometry::None;
using designgeometry::Right;
using designgeometry::Top;

namespace {

frmMain* theWindow = nullptr;

// The content area's size at design time; the window can never be smaller.
constexpr QSize kContentSize(900, 550);
constexpr QSize kMinimumSize(720, 550);
constexpr int kMaximumSide = 32000;

// A tab panel that can tell where its pages lie before it has been laid out, so controls can
// be placed on the pages by their positions in the window.
class TabPanel : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    QRect pageRect(QSize panelSize) const
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        option.rect = QRect(QPoint(0, 0), panelSize);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    }
};

// Positions in the tables of the window's design are in the content area's coordinates, also
// for controls inside containers; each container knows its own origin in those coordinates.
QPoint contentOrigin(const QWidget* container)
{
    return container->property("zvContentOrigin").toPoint();
}

void setContentOrigin(QWidget* container, QPoint origin)
{
    container->setProperty("zvContentOrigin", origin);
}

template <class T>
T* make(frmMain* window, QWidget* parent, const char* name, int left, int top, int width,
        int height, int locks)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    const QPoint origin = contentOrigin(parent);
    designgeometry::place(control, QRect(left - origin.x(), top - origin.y(), width, height),
                          locks);
    platform::addControl(window, control);
    return control;
}

QLabel* makeLabel(frmMain* w, QWidget* parent, const char* name, int left, int top, int width,
                  int height, int locks, const char* text)
{
    auto* label = make<QLabel>(w, parent, name, left, top, width, height, locks);
    label->setText(QString::fromUtf8(text));
    // The labels of the tab pages end just left of the field they name.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* makeButton(frmMain* w, QWidget* parent, const char* name, int left, int top,
                        int width, int height, int locks, const char* caption, bool enabled)
{
    auto* button = make<QPushButton>(w, parent, name, left, top, width, height, locks);
    button->setText(QString::fromUtf8(caption));
    button->setEnabled(enabled);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* makeCheckBox(frmMain* w, QWidget* parent, const char* name, int left, int top,
                        int width, int height, int locks, const char* caption, bool ticked)
{
    auto* box = make<QCheckBox>(w, parent, name, left, top, width, height, locks);
    box->setText(QString::fromUtf8(caption));
    box->setChecked(ticked);
    return box;
}

QToolButton* makePictureButton(frmMain* w, QWidget* parent, const char* name, int left, int top,
                               const QPixmap& picture)
{
    auto* button = make<QToolButton>(w, parent, name, left, top, 28, 28, Left | Top);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(20, 20));
    if (!picture.isNull())
        button->setIcon(QIcon(picture));
    return button;
}

QLineEdit* makeField(frmMain* w, QWidget* parent, const char* name, int left, int top, int width,
                     int height, int locks, bool enabled)
{
    auto* field = make<QLineEdit>(w, parent, name, left, top, width, height, locks);
    field->setEnabled(enabled);
    return field;
}

QComboBox* makeCombo(frmMain* w, QWidget* parent, const char* name, int left, int top, int width,
                     int height, int locks)
{
    auto* combo = make<QComboBox>(w, parent, name, left, top, width, height, locks);
    // A combo box of the design is a text field with a list: its text can be set to a prompt
    // that is not one of its items.
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

platform::ListControl* makeList(frmMain* w, QWidget* parent, const char* name, int left, int top,
                                int width, int height, int columns, bool headings)
{
    auto* list = make<platform::ListControl>(w, parent, name, left, top, width, height,
                                             Left | Top | Right | Bottom);
    list->setColumnCount(columns);
    list->setHeaderHidden(!headings);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setRootIsDecorated(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

platform::Thread* makeThread(frmMain* w, const char* name)
{
    auto* thread = new platform::Thread(w);
    thread->setObjectName(QString::fromLatin1(name));
    platform::addControl(w, thread);
    return thread;
}

// Keeps the Before list's columns at 70 %, 15 % and 15 % of its width until the user drags a
// column edge.
// The width a date column needs to show an SQL date-time text whole, with the cell's margins.
int wholeDateWidth(const QTreeView& list)
{
    const QFontMetrics metrics(list.font());
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    return metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + margins + metrics.averageCharWidth();
}

class ColumnShares : public QObject {
public:
    explicit ColumnShares(platform::ListControl* list)
        : QObject(list)
        , list_(list)
    {
        list->viewport()->installEventFilter(this);
        connect(list->header(), &QHeaderView::sectionResized, this,
                [this](int, int, int) { userSized_ = userSized_ || !applying_; });
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !userSized_)
            apply();
        return false;
    }

private:
    // 70%, 15% and 15% of the width, except that a date column is never narrower than a whole
    // date: at the design width 15% would cut it to "2026-12-...". The path column then gives
    // up what the date columns need.
    void apply()
    {
        applying_ = true;
        const int width = list_->viewport()->width();
        const int whole = wholeDateWidth(*list_);
        const int created = std::max(width * 15 / 100, whole);
        const int modified = std::max(width - width * 70 / 100 - width * 15 / 100, whole);
        list_->header()->resizeSection(0, std::max(width - created - modified, 0));
        list_->header()->resizeSection(1, created);
        list_->header()->resizeSection(2, modified);
        applying_ = false;
    }
    platform::ListControl* list_;
    bool applying_ = false;
    bool userSized_ = false;
};

} // namespace

frmMain* frmMain::instance()
{
    if (!theWindow)
        new frmMain();
    return theWindow;
}

frmMain* frmMain::existing()
{
    return theWindow;
}

frmMain::frmMain()
{
    Q_ASSERT(!theWindow);
    theWindow = this;
    // Every translation of the main window ends with its list-column set-up.
    modLanguages::setMainListColumnsHook([] {
        if (frmMain* window = frmMain::existing())
            window->initListColumns();
    });
    Layout();
    CreateControls();
    placeOnScreen();
    WindowSplitter2_Open();
    WindowSplitter1_Open();
    connectControls();
    AddMenuHandlers();
    connectRowsOptionsAndHandlers();
    watchPreviewedJob();
    // Made before the opening restores the stored geometry, so that a window opened maximised
    // knows it.
    geometry_ = new modUsefulFunctions::WindowStateTracker(this, QString::fromLatin1(kWindowKey));
    Event_Open();
}

frmMain::~frmMain()
{
    // Workers must not outlive the controls they write: each ends here, a clean-up of the rename
    // run under way (what a failed copy made, the sources of a verified move) finished first. A
    // window that goes away starts no Test and shows no end message.
    testAfterRun_ = false;
    stopAsked_ = false;
    for (platform::Thread* thread : {thrRename, thrAddFolder, thrAddFiles, thrAddFiles1, Thread1})
        if (thread && thread->State() == platform::ThreadState::Running)
            thread->KillAndWait();
    if (theWindow == this) {
        theWindow = nullptr;
        modLanguages::setMainListColumnsHook({});
    }
}

void frmMain::Layout()
{
    setMenuBar(MenuBar1::instance());
    setWindowTitle(QStringLiteral("Untitled"));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    content_->setMinimumSize(kMinimumSize);
    content_->setMaximumSize(kMaximumSide, kMaximumSide);
    content_->resize(kContentSize);
    designgeometry::setDesignSize(content_, kContentSize);
    setContentOrigin(content_, QPoint(0, 0));
    setCentralWidget(content_);
}

void frmMain::placeOnScreen()
{
    // The content area starts at its design size: the window adds the menu bar and toolbar,
    // whose heights the layout knows once they exist.
    resize(kContentSize.width(), layout()->minimumSize().height() + kContentSize.height() - kMinimumSize.height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Canvas* frmMain::cmdSocial(int index) const
{
    return index >= 0 && index < int(cmdSocial_.size()) ? cmdSocial_[size_t(index)] : nullptr;
}

QAction* frmMain::toolItem(int position) const
{
    return tbMain ? tbMain->item(position) : nullptr;
}

QMenuBar* frmMain::menuBarIfAny() const
{
    return qobject_cast<QMenuBar*>(menuWidget());
}

void frmMain::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
}

// The timer, the banner, the containers, the file area and the splitters.
void frmMain::_CreateControls0()
{
    timBanner = new QTimer(this);
    timBanner->setObjectName(QStringLiteral("timBanner"));
    timBanner->setInterval(1000);
    platform::addControl(this, timBanner);

    imgBanner = make<platform::ImageWell>(this, content_, "imgBanner", 661, 14, 25, 25, None);

    Frame1 = make<QWidget>(this, content_, "Frame1", 20, 0, 860, 530, Left | Top | Right | Bottom);
    Frame1->setFocusPolicy(Qt::NoFocus);
    designgeometry::setDesignSize(Frame1, QSize(860, 530));
    setContentOrigin(Frame1, QPoint(20, 0));

    frmBefore = make<QGroupBox>(this, Frame1, "frmBefore", 20, 0, 586, 210, Left | Top | Right);
    frmBefore->setTitle(QStringLiteral("Before Rename"));
    designgeometry::setDesignSize(frmBefore, QSize(586, 210));
    setContentOrigin(frmBefore, QPoint(20, 0));

    lstBefore = makeList(this, frmBefore, "lstBefore", 59, 30, 537, 170, 3, true);
    lstBefore->setHeading(0, QStringLiteral("File"));
    lstBefore->setHeading(1, QStringLiteral("Created"));
    lstBefore->setHeading(2, QStringLiteral("Modified"));
    lstBefore->setDragReorder(true);
    lstBefore->setAcceptFileDrops(true);
    lstBefore->header()->setSectionsMovable(false);
    lstBefore->header()->setStretchLastSection(false);
    // A path too long for its cell is cut in the middle, so the file name stays in sight.
    lstBefore->setTextElideMode(Qt::ElideMiddle);
    new ColumnShares(lstBefore);

    cmdUp = makePictureButton(this, frmBefore, "cmdUp", 29, 30, bundle::v_1_0901());
    cmdDown = makePictureButton(this, frmBefore, "cmdDown", 29, 60, bundle::v_1_0902());
    cmdDelFilter1 = makePictureButton(this, frmBefore, "cmdDelFilter1", 29, 89, bundle::v_1_09071());

    WindowSplitter1 = new WindowSplitter(Qt::Vertical, Frame1);
    WindowSplitter1->setObjectName(QStringLiteral("WindowSplitter1"));
    designgeometry::place(WindowSplitter1, QRect(610 - 20, 14, 15, 193), Top | Right);
    platform::addControl(this, WindowSplitter1);
    WindowSplitter1->MinBeforeArea = 150;
    WindowSplitter1->MinAfterArea = 150;

    frmAfter = make<QGroupBox>(this, Frame1, "frmAfter", 627, 0, 253, 210, Top | Right);
    frmAfter->setTitle(QStringLiteral("After Rename"));
    designgeometry::setDesignSize(frmAfter, QSize(253, 210));
    setContentOrigin(frmAfter, QPoint(627, 0));

    lstAfter = makeList(this, frmAfter, "lstAfter", 637, 30, 236, 170, 1, true);
    lstAfter->setHeading(0, QStringLiteral("File"));
    lstAfter->header()->setSectionResizeMode(QHeaderView::Stretch);
    lstAfter->setTextElideMode(Qt::ElideMiddle);

    WindowSplitter2 = new WindowSplitter(Qt::Horizontal, Frame1);
    WindowSplitter2->setObjectName(QStringLiteral("WindowSplitter2"));
    designgeometry::place(WindowSplitter2, QRect(0, 222, 860, 9), Left | Top | Right);
    platform::addControl(this, WindowSplitter2);
    WindowSplitter2->MinBeforeArea = 250;
    WindowSplitter2->MinAfterArea = 250;
}

// The tab panel with its two pages, the progress bar, the social canvases, the status line,
// the threads and the toolbar.
void frmMain::_CreateControls1()
{
    auto* panel = new TabPanel(Frame1);
    TabPanel1 = panel;
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    pageSimple_ = new QWidget;
    pageAdvanced_ = new QWidget;
    TabPanel1->addTab(pageSimple_, QStringLiteral("Simple"));
    TabPanel1->addTab(pageAdvanced_, QStringLiteral("Advanced"));
    TabPanel1->setCurrentIndex(0);
    TabPanel1->tabBar()->setFocusPolicy(Qt::NoFocus);
    designgeometry::place(TabPanel1, QRect(0, 235, 860, 271), Left | Top | Right | Bottom);
    platform::addControl(this, TabPanel1);
    const QRect page = panel->pageRect(QSize(860, 271));
    for (QWidget* p : {pageSimple_, pageAdvanced_}) {
        designgeometry::setDesignSize(p, page.size());
        setContentOrigin(p, QPoint(20, 235) + page.topLeft());
    }

    // Page "Simple".
    QWidget* s = pageSimple_;
    Label2 = makeLabel(this, s, "Label2", 29, 267, 215, 20, Left | Top, "Presets:");
    cmbPresets = makeCombo(this, s, "cmbPresets", 256, 266, 607, 20, Left | Top | Right);
    Label1 = makeLabel(this, s, "Label1", 29, 299, 215, 20, Left | Top, "Enter the new name:");
    txtNameSimple = makeField(this, s, "txtNameSimple", 256, 299, 607, 22, Left | Top | Right, true);
    lblSaveFiles = makeLabel(this, s, "lblSaveFiles", 29, 331, 215, 20, None, "Save files in:");
    chkSaveFiles = makeCheckBox(this, s, "chkSaveFiles", 256, 331, 263, 20, None, "Original location", true);
    txtSaveAs = makeField(this, s, "txtSaveAs", 531, 330, 213, 22, Left | Right, false);
    cmdBrowse = makeButton(this, s, "cmdBrowse", 756, 330, 107, 22, Right, "Browse", false);
    lblOptions = makeLabel(this, s, "lblOptions", 29, 363, 215, 20, None, "Options:");
    chkDelete = makeCheckBox(this, s, "chkDelete", 256, 363, 263, 20, None, "Delete originals", false);
    cmdTest = makeButton(this, s, "cmdTest", 500, 363, 80, 22, Top | Right, "Test", false);
    cmdTest->setVisible(false);
    cmdRename = makeButton(this, s, "cmdRename", 594, 363, 80, 22, Top | Right, "Rename", false);
    cmdRename->setVisible(false);

    // Page "Advanced".
    QWidget* a = pageAdvanced_;
    lblPadding1 = makeLabel(this, a, "lblPadding1", 39, 269, 207, 20, None, "Renaming Actions:");
    lblOptions1 = makeLabel(this, a, "lblOptions1", 29, 476, 217, 20, Bottom, "Options:");
    cmdBrowse1 = makeButton(this, a, "cmdBrowse1", 698, 451, 169, 22, Right | Bottom, "Browse", false);
    lblSaveFiles1 = makeLabel(this, a, "lblSaveFiles1", 29, 452, 217, 20, Bottom, "Save files in:");
    chkSaveFiles1 = makeCheckBox(this, a, "chkSaveFiles1", 258, 451, 216, 20, Bottom, "Original location", true);
    txtSaveAs1 = makeField(this, a, "txtSaveAs1", 486, 451, 200, 22, Left | Right | Bottom, false);
    chkDelete1 = makeCheckBox(this, a, "chkDelete1", 258, 475, 216, 20, Bottom, "Delete originals", false);
    cmbFilters = makeCombo(this, a, "cmbFilters", 258, 269, 428, 20, Left | Right);
    cmbFilters->addItem(QStringLiteral("Please choose one..."));
    cmbFilters->setCurrentIndex(0);
    cmdAddFilter = makeButton(this, a, "cmdAddFilter", 698, 268, 169, 22, Right, "Add Action", true);
    cmdUp1 = makePictureButton(this, a, "cmdUp1", 29, 301, bundle::v_1_0901());
    lstFilters = makeList(this, a, "lstFilters", 59, 302, 627, 137, 1, false);
    lstFilters->setDragReorder(true);
    lstFilters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cmdEdit = makeButton(this, a, "cmdEdit", 698, 302, 169, 22, Right, "Edit Action", false);
    cmdDown1 = makePictureButton(this, a, "cmdDown1", 29, 331, bundle::v_1_0902());
    cmdSave = makeButton(this, a, "cmdSave", 698, 331, 169, 22, Right, "Save Actions", false);
    cmdSave->setDefault(true);
    cmdDelFilter = makePictureButton(this, a, "cmdDelFilter", 29, 360, bundle::v_1_09071());
    cmdLoad = makeButton(this, a, "cmdLoad", 698, 360, 169, 22, Right, "Load Actions", true);
    cmdClear = makeButton(this, a, "cmdClear", 698, 388, 169, 22, Right, "Clear Actions", false);

    ProgressBar1 = make<platform::ProgressBar>(this, Frame1, "ProgressBar1", 20, 510, 860, 20, Left | Right | Bottom);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Thread1 = makeThread(this, "Thread1");
    thrRename = makeThread(this, "thrRename");
    thrAddFiles = makeThread(this, "thrAddFiles");
    thrAddFolder = makeThread(this, "thrAddFolder");
    thrAddFiles1 = makeThread(this, "thrAddFiles1");

    const struct {
        int left;
        QPixmap (*picture)();
    } socials[] = {{20, &bundle::SocialRate},
                   {42, &bundle::SocialTweet},
                   {64, &bundle::SocialFollow},
                   {86, &bundle::SocialLike},
                   {108, &bundle::SocialFriends}};
    for (int i = 0; i < 5; ++i) {
        auto* canvas = new Canvas(content_);
        canvas->setObjectName(QStringLiteral("cmdSocial"));
        designgeometry::place(canvas, QRect(socials[i].left, 533, 16, 16), Left | Bottom);
        canvas->setBackdrop(socials[i].picture());
        platform::addControl(this, canvas, i);
        cmdSocial_.push_back(canvas);
    }

    txtStatus = make<QLabel>(this, content_, "txtStatus", 136, 533, 764, 18, Left | Right | Bottom);
    txtStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtStatus->setAutoFillBackground(true);

    tbMain = new Toolbar1(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    addToolBar(Qt::TopToolBarArea, tbMain);
    platform::addControl(this, tbMain);

    setTabOrderOfPages();
}

void frmMain::setTabOrderOfPages()
{
    const QList<QWidget*> order = {lstBefore,     lstAfter,      txtNameSimple, cmdTest,
                                   cmdRename,     chkSaveFiles,  txtSaveAs,     cmdBrowse,
                                   chkDelete,     cmbPresets,    cmbFilters,    cmdAddFilter,
                                   cmdEdit,       cmdSave,       cmdLoad,       cmdClear,
                                   lstFilters,    cmdBrowse1,    chkSaveFiles1, txtSaveAs1,
                                   chkDelete1};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmMain::WindowSplitter2_Open()
{
    WindowSplitter2->AddControl(TabPanel1, false);
    WindowSplitter2->AddControl(frmBefore, true);
    WindowSplitter2->AddControl(WindowSplitter1, true);
    WindowSplitter2->AddControl(frmAfter, true);
}

void frmMain::WindowSplitter1_Open()
{
    WindowSplitter1->AddControl(frmBefore, true);
    WindowSplitter1->AddControl(frmAfter, false);
}

void frmMain::connectControls()
{
    connect(tbMain, &QToolBar::actionTriggered, this, &frmMain::tbMain_Action);

    connect(TabPanel1, &QTabWidget::currentChanged, this, [this](int) { TabPanel1_Change(); });
    // The keys of an editable combo box arrive at the combo box, which hands them to its line
    // edit directly, past any filter there: the chooser's key handler watches the combo box.
    cmbFilters->installEventFilter(this);
    connect(cmdAddFilter, &QPushButton::clicked, this, &frmMain::cmdAddFilter_Action);
    connect(cmdEdit, &QPushButton::clicked, this, &frmMain::cmdEdit_Action);
    connect(cmdClear, &QPushButton::clicked, this, &frmMain::cmdClear_Action);
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Action);
    connect(cmdLoad, &QPushButton::clicked, this, &frmMain::cmdLoad_Action);
    lstFilters->CellClick = [this](int row, int column, int, int) {
        return lstFilters_CellClick(row, column);
    };
    lstFilters->ConstructContextualMenu = [this](QMenu& base, int x, int y) {
        return lstFilters_ConstructContextualMenu(base, x, y);
    };
    lstFilters->ContextualMenuAction = [this](QAction& item) { return lstFilters_ContextualMenuAction(item); };
    txtNameSimple->installEventFilter(this);
    // Every edit of the name, however it comes; a text set in code is no edit.
    connect(txtNameSimple, &QLineEdit::textEdited, this, [this](const QString&) { txtNameSimple_TextEdited(); });
    connect(cmdUp1, &QToolButton::clicked, this, &frmMain::cmdUp1_Action);
    connect(cmdDown1, &QToolButton::clicked, this, &frmMain::cmdDown1_Action);
    connect(cmdDelFilter, &QToolButton::clicked, this, &frmMain::cmdDelFilter_Action);
    connect(cmbPresets, &QComboBox::textActivated, this, [this](const QString&) { cmbPresets_Change(); });
    // Typing in the chooser changes its text too; the prompt set in code does not count.
    connect(cmbPresets->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { cmbPresets_Change(); });

    connect(cmdTest, &QPushButton::clicked, this, &frmMain::cmdTest_Action);
    connect(cmdRename, &QPushButton::clicked, this, &frmMain::cmdRename_Action);
    thrRename->setRunHandler([this] { thrRename_Run(); });
    // At once, so a Test kept for the run's end is under way before anyone sees the thread idle.
    connect(thrRename, &platform::Thread::finished, this, &frmMain::thrRename_Finished);

    // Adding to the file list: the duplicate test's index, the folder-add thread, drops that
    // land on the Before list (the window's drop, routed there by the toolkit) and the list's
    // events.
    lstBefore->setColumn0Index(true);
    thrAddFolder->setRunHandler([this] { thrAddFolder_Run(); });
    connect(lstBefore, &platform::ListControl::DropObject, this, [this](const QStringList& paths) {
        QList<QUrl> items;
        for (const QString& path : paths)
            items << QUrl::fromLocalFile(path);
        Event_DropObject(items);
    });
    connect(lstBefore, &platform::ListControl::Change, this, &frmMain::lstBefore_Change);
    lstBefore->DragRow = [this](QMimeData& drag, int row) { return lstBefore_DragRow(drag, row); };
    lstBefore->DragReorderRows = [this](int position, int parentRow) {
        return lstBefore_DragReorderRows(position, parentRow);
    };
    lstBefore->SortColumn = [this](int column) { return lstBefore_SortColumn(column); };
    // A long list is sorted in steps and reordered at the end: that reorder shifts the rows
    // like a move, so it is held to the same rule, and the enabling rule runs again after it.
    lstBefore->MayReorderRows = [this] { return mayShiftBeforeRows(); };
    connect(lstBefore, &platform::ListControl::RowsSorted, this, &frmMain::checkToolbar);
}

void frmMain::AddMenuHandlers()
{
    auto* bar = MenuBar1::instance();
    const struct {
        const char* name;
        bool (frmMain::*handler)();
    } handlers[] = {{"mnuFileSearch", &frmMain::_mnuFileSearch_Action},
                    {"mnuRename", &frmMain::_mnuRename_Action},
                    {"mnuTest", &frmMain::_mnuTest_Action},
                    {"mnuAboutThis", &frmMain::_mnuAboutThis_Action},
                    {"mnuChangeLanguages", &frmMain::_mnuChangeLanguages_Action},
                    {"mnuViewHelp", &frmMain::_mnuViewHelp_Action},
                    {"mnuPrefs", &frmMain::_mnuPrefs_Action},
                    {"mnuFriend", &frmMain::_mnuFriend_Action},
                    {"mnuRate", &frmMain::_mnuRate_Action},
                    {"mnuSupport", &frmMain::_mnuSupport_Action},
                    {"mnuTweet", &frmMain::_mnuTweet_Action},
                    {"mnuWebsite", &frmMain::_mnuWebsite_Action},
                    {"mnuLike", &frmMain::_mnuLike_Action},
                    {"mnuFollow", &frmMain::_mnuFollow_Action},
                    {"mnuAddFiles", &frmMain::_mnuAddFiles_Action},
                    {"mnuAddFolder", &frmMain::_mnuAddFolder_Action},
                    {"mnuClearFiles", &frmMain::_mnuClearFiles_Action}};
    for (const auto& h : handlers) {
        // mnuWebsite and mnuSupport name no item of the menu bar: their handlers stay unreached.
        if (QAction* item = bar->item(QString::fromLatin1(h.name))) {
            // Menu shortcuts act only while the main window is the active window.
            item->setShortcutContext(Qt::WindowShortcut);
            connect(item, &QAction::triggered, this, [this, handler = h.handler] { (this->*handler)(); });
        }
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The handlers never consume the key: the control goes on with its own handling.
    if (watched == txtNameSimple)
        txtNameSimple_KeyDown(key);
    else if (watched == cmbFilters)
        cmbFilters_KeyDown(key);
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Event_Open()
{
    modMainForm::handleFormOpen();
    addPresets();
    const QString stored = modVantrel::getPrefsData(QStringLiteral("lastFolder"), QString());
    // Only existence is tested: a stored file is taken as well as a folder.
    if (!stored.isEmpty() && QFileInfo::exists(stored))
        lastFolder = stored;
    iWarn = modUsefulFunctions::cInt(modVantrel::getPrefsData(QStringLiteral("iWarn"), QStringLiteral("100")));
    bAutoTest = modUsefulFunctions::cBool(modVantrel::getPrefsData(QStringLiteral("AutoTest"), QStringLiteral("True")));
    changeTestButton();
    setAcceptDrops(true);
    initListColumns();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // A renaming run under way stops first, and the window stays, answering and saying what it
    // waits for, until the run has ended (a copy's piece under way has returned, a removal of
    // moved originals has finished) and its end messages are answered; then it closes
    // (thrRename_Finished). Closed at once, it would have to wait for the run unseen, or leave
    // a move half done.
    if (mRename && thrRename->State() == platform::ThreadState::Running) {
        event->ignore();
        closeAfterRun_ = true;
        if (stopAsked_)
            showStopping();
        else
            stopRenameRun();
        return;
    }
    Event_Close();
    event->accept();
}

void frmMain::Event_Close()
{
    // The opening restores the window's geometry under its window key: it is stored here, as
    // the other windows that restore theirs store it in their Close event, or it would never
    // come back.
    geometry_->save();
    modProgramSpecific::eventFormUnload();
}

void frmMain::initListColumns()
{
    using modLanguages::getCaption;
    LoadFilters();
    if (QAction* test = toolItem(6))
        test->setText(getCaption(bAutoTest ? QStringLiteral("MSG_AUTO1") : QStringLiteral("MSG_AUTO2")));
    showSaveFolder();
    lstBefore->setHeading(0, getCaption(QStringLiteral("MSG_FILE")));
    lstAfter->setHeading(0, getCaption(QStringLiteral("MSG_FILE")));
    lstBefore->setHeading(1, getCaption(QStringLiteral("MSG_CREATION")));
    lstBefore->setHeading(2, getCaption(QStringLiteral("MSG_MODIFICATION")));
    addPresets();
    cmdUp->setToolTip(getCaption(QStringLiteral("MSG_MOVEUP")));
    cmdDown->setToolTip(getCaption(QStringLiteral("MSG_MOVEDOWN")));
    cmdDelFilter->setToolTip(getCaption(QStringLiteral("MSG_REMOVESELECTED")));
    cmdUp1->setToolTip(getCaption(QStringLiteral("MSG_MOVEUP")));
    cmdDown1->setToolTip(getCaption(QStringLiteral("MSG_MOVEDOWN")));
    cmdDelFilter1->setToolTip(getCaption(QStringLiteral("MSG_REMOVESELECTED")));
    modSocial::setHelpTags();
}

void frmMain::checkToolbar()
{
    QAction* testItem = toolItem(6);
    QAction* renameItem = toolItem(7);
    // The Rename item reads "Stop" while a rename run is under way and must stay usable to
    // cancel it.
    const bool renameRunning = mRename && thrRename->State() == platform::ThreadState::Running;
    if (renameItem && !renameRunning)
        renameItem->setEnabled(false);
    if (testItem)
        testItem->setEnabled(false);
    cmdRename->setEnabled(false);
    const bool ready = lstFilters->ListCount() > 0 && lstBefore->ListCount() > 0;
    if (ready) {
        if (testItem)
            testItem->setEnabled(true);
        cmdTest->setEnabled(true);
        if (bAutoTest)
            Test();
    } else {
        if (testItem)
            testItem->setEnabled(false);
        cmdTest->setEnabled(false);
        // With nothing left to test (the name field emptied, the last filter row gone) the
        // After list shows no rows of what was there before.
        dropShownPreview();
    }
}

void frmMain::dropShownPreview()
{
    // With automatic testing the After list follows the window.
    if (bAutoTest)
        dropPreview();
}

void frmMain::dropPreview()
{
    // A preview of what the window no longer holds stops, as does a Rename that has not begun
    // (its preview is gone, so it would rename nothing), and its rows go. A renaming run under
    // way keeps its rows. A preview, stopped here or finished (a Rename that has not begun shows
    // the one before it), leaves no summary and no bar of a run over what is gone, as a new
    // preview would not: a stopped one writes nothing more (it holds nothing it must finish
    // first).
    const bool renameRunning = mRename && thrRename->State() == platform::ThreadState::Running;
    if (renameRunning && runBegun_)
        return;
    const bool running = thrRename->State() == platform::ThreadState::Running;
    const bool previewShown = (running || lstAfter->ListCount() > 0) && (!mRename || renameRunning);
    testAfterRun_ = false;
    thrRename->Kill();
    lstAfter->DeleteAllRows();
    if (previewShown) {
        txtStatus->clear();
        ProgressBar1->setValue(ProgressBar1->minimum());
    }
}

bool frmMain::startListsAfresh()
{
    if (renamingRunUnderWay()) {
        QApplication::beep();
        return false;
    }
    txtStatus->clear();
    ProgressBar1->setValue(ProgressBar1->minimum());
    return mayShiftBeforeRows();
}

void frmMain::checkToolbarAndSimple()
{
    checkToolbar();
    if (bSimple)
        checkSimple();
}

void frmMain::addPictureFail()
{
    const int row = lstAfter->LastIndex();
    lstAfter->setRowPicture(row, bundle::imgX());
}

void frmMain::addPictureSuccess()
{
    const int row = lstAfter->LastIndex();
    lstAfter->setRowPicture(row, bundle::imgCheck());
}

void frmMain::tbMain_Action(QAction* item)
{
    modMainForm::handleTbMainClickGlobal(item->objectName());
}

// ---- Wiring of the row commands, the Before list's context menu, the output options and the
// social and banner handlers (the menu items are wired in AddMenuHandlers). ----
void frmMain::connectRowsOptionsAndHandlers()
{
    connect(cmdUp, &QToolButton::clicked, this, &frmMain::cmdUp_Action);
    connect(cmdDown, &QToolButton::clicked, this, &frmMain::cmdDown_Action);
    connect(cmdDelFilter1, &QToolButton::clicked, this, &frmMain::cmdDelFilter1_Action);
    lstBefore->ConstructContextualMenu = [this](QMenu& base, int x, int y) {
        return lstBefore_ConstructContextualMenu(base, x, y);
    };
    lstBefore->ContextualMenuAction = [this](QAction& item) { return lstBefore_ContextualMenuAction(item); };

    // A box's toggled signal comes from a click and from a change made in code, never from a
    // value set again: the twins' copying relies on both.
    connect(chkSaveFiles, &QCheckBox::toggled, this, [this] { chkSaveFiles_Action(); });
    connect(chkSaveFiles1, &QCheckBox::toggled, this, [this] { chkSaveFiles1_Action(); });
    connect(chkDelete, &QCheckBox::toggled, this, [this] { chkDelete_Action(); });
    connect(chkDelete1, &QCheckBox::toggled, this, [this] { chkDelete1_Action(); });
    connect(cmdBrowse, &QPushButton::clicked, this, &frmMain::cmdBrowse_Action);
    connect(cmdBrowse1, &QPushButton::clicked, this, &frmMain::cmdBrowse1_Action);
    const struct {
        QLineEdit* field;
        bool (frmMain::*keyDown)(int);
    } saveFields[] = {{txtSaveAs, &frmMain::txtSaveAs_KeyDown}, {txtSaveAs1, &frmMain::txtSaveAs1_KeyDown}};
    for (const auto& f : saveFields) {
        f.field->setReadOnly(true);
        // A read-only field still takes a paste or cut ordered from the Edit menu: any change
        // that the user made (the field's modified state) is put back to the text last set by
        // the program.
        connect(f.field, &QLineEdit::textChanged, this,
                [field = f.field, shown = std::make_shared<QString>()](const QString& text) {
                    if (!field->isModified())
                        *shown = text;
                    else
                        field->setText(*shown);
                });
        forwardEvents(f.field, QEvent::KeyPress, [this, keyDown = f.keyDown](QEvent& event) {
            const int key = static_cast<QKeyEvent&>(event).key();
            // Tab and Backtab move the focus on; they never edit the field.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
            return (this->*keyDown)(key);
        });
    }

    for (int i = 0; cmdSocial(i); ++i) {
        Canvas* canvas = cmdSocial(i);
        canvas->setMouseTracking(true);
        forwardEvents(canvas, QEvent::MouseMove, [this, i](QEvent& event) {
            const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
            cmdSocial_MouseMove(i, at.x(), at.y());
            return false;
        });
        forwardEvents(canvas, QEvent::MouseButtonPress, [this, i](QEvent& event) {
            const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
            return cmdSocial_MouseDown(i, at.x(), at.y());
        });
    }
    connect(timBanner, &QTimer::timeout, this, &frmMain::timBanner_Action);
    forwardEvents(imgBanner, QEvent::MouseButtonPress, [this](QEvent& event) {
        const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
        return imgBanner_MouseDown(at.x(), at.y());
    });
}
