// A small application on the toolkit's frames: a main frame with an MDI
// area and a status bar, two documents, and child frames of a "Trend" and a
// "Table" kind made from registered menus, accelerators, captions and icons.
#include "toolkit/Frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <climits>
#include <map>

#include "ProfileFixture.h"
#include "toolkit/AppProfile.h"
#include "toolkit/DialogLayout.h"
#include "toolkit/StringX.h"

using namespace toolkit;

namespace {

constexpr UINT IDR_TREND = 200, IDR_TOOLS = 300;
constexpr UINT ID_FILE_NEW = 100, ID_FILE_EXIT = 101, ID_EDIT_COPY = 102, ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_ZOOM = 301, ID_LINEAR = 302, ID_LOG = 303, ID_LONG = 304, ID_GRID = 310;

const std::string kLongText(300, 'w');

const MenuRow kTrendMenu[] = {
    {MENU_POPUP, 0, "&File"},        {MENU_ITEM, ID_FILE_NEW, "&New"},   {MENU_SEPARATOR, 0, nullptr},
    {MENU_ITEM, ID_FILE_EXIT, "E&xit"}, {MENU_END, 0, nullptr},         {MENU_POPUP, 0, "&Edit"},
    {MENU_ITEM, ID_EDIT_COPY, "&Copy\tCtrl+C"}, {MENU_END, 0, nullptr}, {MENU_POPUP, 0, "&Window"},
    {MENU_ITEM, ID_WINDOW_CASCADE, "&Cascade"}, {MENU_END, 0, nullptr},
};
const MenuRow kToolsMenu[] = {
    {MENU_POPUP, 0, "Tools"},     {MENU_ITEM, ID_ZOOM, "Zoom &in"}, {MENU_POPUP, 0, "&Scale"},
    {MENU_ITEM, ID_LINEAR, "&Linear"}, {MENU_ITEM, ID_LOG, "L&og"}, {MENU_END, 0, nullptr},
    {MENU_SEPARATOR, 0, nullptr}, {MENU_ITEM, ID_GRID, "&Grid"},    {MENU_END, 0, nullptr},
    {MENU_POPUP, 0, "View"},      {MENU_ITEM, ID_LONG, kLongText.c_str()}, {MENU_END, 0, nullptr},
};
const AccelRow kTrendKeys[] = {{ID_EDIT_COPY, "Ctrl+C"}};
const ResString kStrings[] = {
    {IDR_TREND, {"Verlauf\nVerlaufsfenster", "Trend\nTrend window", "Courbe\nFenêtre de courbe"}},
};

QIcon FilledIcon(Qt::GlobalColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// A view that counts its initial updates.
class TrendView : public QLabel, public CInitialUpdate {
 public:
  explicit TrendView(const QString& text) : QLabel(text) { setAlignment(Qt::AlignCenter); }
  void OnInitialUpdate() override { ++updates; }
  int updates = 0;
};

ViewFactory LabelView(const char* text) {
  return [text](QObject*) { return new TrendView(text); };
}

class Document : public CDocumentX {
 public:
  using CDocumentX::CDocumentX;
  void PreCloseFrame(CMDIChildWndX*) override { ++framesClosed; }
  int framesClosed = 0;
};

class FramesTest : public toolkittest::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    RegisterMenu(IDR_TREND, kTrendMenu, std::size(kTrendMenu));
    RegisterMenu(IDR_TOOLS, kToolsMenu, std::size(kToolsMenu));
    RegisterAccelerators(IDR_TREND, kTrendKeys, std::size(kTrendKeys));
    RegisterIcon(IDR_TREND, FilledIcon(Qt::red));
    RegisterStringTable(kStrings, std::size(kStrings));
    SetResourceLanguage(RES_ENGLISH);
    trend_.resourceId = IDR_TREND;
    trend_.newView = LabelView("trend");
    area_ = new QMdiArea;
    main_.setCentralWidget(area_);
    main_.statusBar()->showMessage("Ready");
    main_.resize(640, 420);
    main_.show();
  }
  void TearDown() override {
    ClearFrameResources();
    ClearStringTables();
    SetResourceLanguage(RES_GERMAN);
    ProfileTest::TearDown();
  }
  // A hidden "Trend" child of the plant document made at `at` (with `size`
  // when one is given), then shown: its first show restores what the name
  // stored.
  CMDIChildWndX* TrendChild(QPoint at, QSize size = {}) {
    auto* f = new CMDIChildWndX(&plant_);
    f->SetBaseTitle("Trend");
    f->Settings().visible = false;
    CCreateContextX context{&trend_, &plant_, {}};
    EXPECT_TRUE(f->LoadFrame(IDR_TREND, 0, &main_, &context));
    if (size.isValid())
      f->setGeometry(QRect(at, size));
    else
      f->move(at);
    f->show();
    return f;
  }
  // A frame named before it is made, as a frame class with its own base
  // title is, so its first show restores what the name stored.
  CMDIChildWndX* Frame(Document& document, const char* name, bool visible = true) {
    CDocTemplateX& kind = kinds_[name];
    kind = trend_;
    kind.newFrame = [name] {
      auto* f = new CMDIChildWndX;
      f->SetBaseTitle(name);
      return f;
    };
    return CreateFrameForDocument(&kind, &document, &main_, IDR_TREND, visible);
  }
  // "Panes": a row of three panes whose middle one is a column of two, the
  // last pane of each restoring the stored sizes.
  CMDIChildWndX* PaneFrame(bool visible) {
    auto* f = new CMDIChildWndX(&plant_);
    f->SetBaseTitle("Panes");
    f->Settings().visible = visible;
    CSplitterWndX* row = f->Settings().CreateSplitter(f, Qt::Horizontal);
    CCreateContextX context{&trend_, &plant_, {}};
    EXPECT_TRUE(f->LoadFrame(IDR_TREND, 0, &main_, &context));
    auto* column = new CSplitterWndX(Qt::Vertical);
    auto pane = [](const char* text) {
      auto* label = new QLabel(text);
      label->setFrameShape(QFrame::Box);
      label->setAlignment(Qt::AlignCenter);
      return label;
    };
    row->AddPane(pane("left"), false);
    row->AddPane(column, false);
    column->AddPane(pane("top"), false);
    column->AddPane(pane("bottom"), true);
    row->AddPane(pane("right"), true);
    if (visible) f->show();
    QApplication::processEvents();
    return f;
  }
  static void ProcessDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  static QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* a : actions) texts << (a->isSeparator() ? "-" : a->text());
    return texts;
  }
  void Save(QWidget* w, const char* file) {
    const QString dir = TOOLKIT_PICTURE_DIR;
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/" + file));
  }

  Document plant_{"Plant.prj"}, line_{"Line.prj"};
  CDocTemplateX trend_;
  std::map<std::string, CDocTemplateX> kinds_;  // of Frame(), by name
  CFrameWndX main_;
  QMdiArea* area_ = nullptr;
};

}  // namespace

TEST_F(FramesTest, LoadFrameTakesMenuAcceleratorsCaptionIconAndView) {
  CMDIChildWndX* f = CreateFrameForDocument(&trend_, &plant_, &main_, IDR_TREND, true);
  ASSERT_NE(f, nullptr);
  std::vector<UINT> commands;
  f->SetCommandHandler([&commands](UINT id) { commands.push_back(id); });
  EXPECT_EQ(f->windowTitle(), "Plant.prj - Trend");  // the document, then the string's first line
  EXPECT_EQ(f->windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(f->Document(), &plant_);
  auto* view = dynamic_cast<TrendView*>(f->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->updates, 1);
  EXPECT_TRUE(f->isVisible());
  ASSERT_NE(f->MenuBar(), nullptr);
  const QList<QAction*> top = f->MenuBar()->actions();
  EXPECT_EQ(Texts(top), (QStringList{"&File", "&Edit", "&Window"}));
  EXPECT_EQ(Texts(top[0]->menu()->actions()), (QStringList{"&New", "-", "E&xit"}));
  top[0]->menu()->actions()[2]->trigger();
  QAction* copy = nullptr;
  for (QAction* a : f->actions())
    if (a->shortcut() == QKeySequence("Ctrl+C")) copy = a;
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  EXPECT_EQ(commands, (std::vector<UINT>{ID_FILE_EXIT, ID_EDIT_COPY}));

  // Without a template or an MDI area nothing is loaded.
  CMDIChildWndX loose;
  CCreateContextX none;
  EXPECT_FALSE(loose.LoadFrame(IDR_TREND, 0, &main_, &none));
  CCreateContextX context{&trend_, &plant_, {}};
  QMainWindow noArea;
  EXPECT_FALSE(loose.LoadFrame(IDR_TREND, 0, &noArea, &context));
}

TEST_F(FramesTest, MergedPopupsTakeCopiesOfTheNamedPopups) {
  auto* f = new CMDIChildWndX(&plant_);
  f->AddMenuMerge(1, IDR_TOOLS, 0);                  // the second popup by position
  f->AddMenuMerge(ID_WINDOW_CASCADE, IDR_TOOLS, 1);  // the popup starting with that command
  f->AddMenuMerge(0, IDR_TOOLS, 5);                  // no such popup: File stays
  CCreateContextX context{&trend_, &plant_, {}};
  ASSERT_TRUE(f->LoadFrame(IDR_TREND, WS_VISIBLE, &main_, &context));
  const QList<QAction*> top = f->MenuBar()->actions();
  EXPECT_EQ(Texts(top), (QStringList{"&File", "&Edit", "&Window"}));  // popup titles stay
  EXPECT_EQ(Texts(top[0]->menu()->actions()), (QStringList{"&New", "-", "E&xit"}));
  const QList<QAction*> edit = top[1]->menu()->actions();
  ASSERT_EQ(edit.size(), 4);
  EXPECT_EQ(edit[0]->text(), "Zoom &in");
  EXPECT_EQ(edit[0]->data().toUInt(), ID_ZOOM);
  ASSERT_NE(edit[1]->menu(), nullptr);
  EXPECT_EQ(Texts(edit[1]->menu()->actions()), (QStringList{"&Linear", "L&og"}));
  EXPECT_TRUE(edit[2]->isSeparator());
  EXPECT_EQ(edit[3]->text(), "&Grid");
  EXPECT_EQ(Texts(top[2]->menu()->actions()), (QStringList{QString(255, 'w')}));  // texts of up to 255 characters
  std::vector<UINT> commands;
  f->SetCommandHandler([&commands](UINT id) { commands.push_back(id); });
  edit[1]->menu()->actions()[1]->trigger();
  EXPECT_EQ(commands, (std::vector<UINT>{ID_LOG}));

  // A second frame of the same document for the picture.
  CMDIChildWndX* g = Frame(plant_, "Trend");
  g->move(200, 40);
  f->SetBaseTitle("Trend");
  f->resize(360, 220);
  g->resize(360, 220);
  ShowStatusProgress(&main_, 1, 2, 5);
  SetStatusPaneText(&main_, 2, "Plant.prj");
  Save(&main_, "frames_merged_menus.png");
  top[1]->menu()->popup(f->mapToGlobal(QPoint(40, 30)));
  Save(top[1]->menu(), "frames_merged_edit_popup.png");
  top[1]->menu()->hide();
}

TEST_F(FramesTest, ChildFramesAreListedByDocumentAndName) {
  CMDIChildWndX* a = Frame(plant_, "Trend");
  CMDIChildWndX* b = Frame(plant_, "Trend");
  CMDIChildWndX* c = Frame(plant_, "Table");
  CMDIChildWndX* d = Frame(line_, "Trend");
  std::vector<CMDIChildWndX*> list;
  EXPECT_EQ(CMDIChildWndX::ListChildFrames(&list, nullptr, nullptr), 4);
  EXPECT_EQ(list, (std::vector<CMDIChildWndX*>{a, b, c, d}));  // every frame once
  struct Case {
    const QObject* document;
    const char* name;
    std::vector<CMDIChildWndX*> frames;
  };
  const Case cases[] = {
      {&plant_, nullptr, {a, b, c}}, {&plant_, "", {a, b, c}}, {&plant_, "Trend", {a, b}},
      {nullptr, "Trend", {a, b, d}}, {&line_, "Table", {}},
  };
  for (const Case& k : cases) {
    list.clear();
    EXPECT_EQ(CMDIChildWndX::ListChildFrames(&list, k.document, k.name), static_cast<int>(k.frames.size()));
    EXPECT_EQ(list, k.frames) << (k.name ? k.name : "null");
  }
  EXPECT_EQ(CMDIChildWndX::FindChildFrame(&plant_, "Table"), c);
  EXPECT_EQ(CMDIChildWndX::FindChildFrame(&line_, "Table"), nullptr);
  EXPECT_EQ(CMDIChildWndX::FirstChildFrame(&line_), d);
  delete d;
  EXPECT_EQ(CMDIChildWndX::FirstChildFrame(&line_), nullptr);
}

TEST_F(FramesTest, TwoShownChildrenOfOneNameAreNumbered) {
  CMDIChildWndX* a = Frame(plant_, "Trend");
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj");
  CMDIChildWndX* b = Frame(plant_, "Trend");
  CMDIChildWndX* other = Frame(line_, "Trend");
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj:1");
  EXPECT_EQ(b->windowTitle(), "Trend - Plant.prj:2");
  EXPECT_EQ(other->windowTitle(), "Trend - Line.prj");
  b->SetNamedValue(7, "channel");
  EXPECT_EQ(CMDIChildWndX::GetNamedValue(b->widget(), "channel"), 7u);
  EXPECT_EQ(CMDIChildWndX::GetNamedValue(a->widget(), "channel"), 0u);
  // A format set later renews the title at once.
  b->SetTitleFormat("Curve of %s");
  EXPECT_EQ(b->windowTitle(), "Curve of Plant.prj:2");
}

TEST_F(FramesTest, WithoutATitleFormatTheDocumentTitleComesBeforeTheCaption) {
  CMDIChildWndX* plant = CreateFrameForDocument(&trend_, &plant_, &main_, IDR_TREND, true);
  CMDIChildWndX* line = CreateFrameForDocument(&trend_, &line_, &main_, IDR_TREND, true);
  EXPECT_EQ(plant->windowTitle(), "Plant.prj - Trend");
  EXPECT_EQ(line->windowTitle(), "Line.prj - Trend");
  CMDIChildWndX* second = CreateFrameForDocument(&trend_, &plant_, &main_, IDR_TREND, true);
  EXPECT_EQ(plant->windowTitle(), "Plant.prj - Trend:1");
  EXPECT_EQ(second->windowTitle(), "Plant.prj - Trend:2");
  EXPECT_EQ(line->windowTitle(), "Line.prj - Trend");
  // Loaded without the document style: the caption alone, though it counts
  // among the frames of its document.
  auto* plain = new CMDIChildWndX(&line_);
  CCreateContextX context{&trend_, &line_, {}};
  ASSERT_TRUE(plain->LoadFrame(IDR_TREND, WS_VISIBLE, &main_, &context));
  EXPECT_EQ(plain->windowTitle(), "Trend");
  EXPECT_EQ(line->windowTitle(), "Line.prj - Trend:1");
  // Renumbered as a frame closes.
  EXPECT_TRUE(second->close());
  EXPECT_EQ(plant->windowTitle(), "Plant.prj - Trend");
}

TEST_F(FramesTest, ASecondChildKeepsItsCascadedPositionButTakesTheStoredSize) {
  plat::WINDOWPLACEMENT wp;
  wp.showCmd = plat::SW_SHOWNORMAL;
  wp.rcNormalPosition = {10, 12, 310, 212};
  WritePlacement("WindowSettings", "WindowPos.Trend", wp);
  CMDIChildWndX* first = TrendChild({100, 100});
  EXPECT_EQ(first->geometry(), QRect(10, 12, 300, 200));
  CMDIChildWndX* second = TrendChild({40, 30});
  EXPECT_EQ(second->geometry(), QRect(40, 30, 300, 200));

  // Without a name no placement is read, and none is written.
  auto* unnamed = new CMDIChildWndX(&plant_);
  unnamed->Settings().name.clear();
  WriteProfileString("WindowSettings", "WindowPos.", "1,1,0,0,0,0,5,5,400,400");
  CCreateContextX context{&trend_, &plant_, {}};
  ASSERT_TRUE(unnamed->LoadFrame(IDR_TREND, 0, &main_, &context));
  unnamed->setGeometry(60, 70, 200, 150);
  unnamed->show();
  EXPECT_EQ(unnamed->geometry(), QRect(60, 70, 200, 150));
  WriteProfileString("WindowSettings", "WindowPos.", nullptr);
  delete unnamed;
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.", "none"), "none");
  delete second;
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Trend", ""), "0,1,0,0,0,0,40,30,340,230");
}

// A stored normal rectangle that no screen could hold counts as none: the
// first frame of the name and a second one (which would take only the
// stored size) open where and as large as they were made. One inside the
// screen limits is taken as the first test above takes it.
TEST_F(FramesTest, ARectangleNoScreenCouldHoldIsNoneForTheFirstAndASecondFrame) {
  const struct {
    plat::RECT normal;
    QSize taken;  // empty: none
  } cases[] = {
      {{INT_MIN, 12, INT_MAX, 212}, {}},   // a width beyond an int
      {{10, INT_MIN, 310, INT_MAX}, {}},   // a height beyond an int
      {{-500, -500, 100000, 100000}, {}},  // larger than a screen
      {{40000, 12, 40300, 212}, {}},       // right of every screen
      {{10, 12, 10, 212}, {}},             // empty
      {{32467, 32567, 32767, 32767}, {300, 200}},
      {{10, 12, 310, 212}, {300, 200}},
  };
  for (const auto& c : cases) {
    plat::WINDOWPLACEMENT wp;
    wp.showCmd = plat::SW_SHOWNORMAL;
    wp.rcNormalPosition = c.normal;
    WritePlacement("WindowSettings", "WindowPos.Trend", wp);
    const std::string text = GetProfileString("WindowSettings", "WindowPos.Trend", "");
    CMDIChildWndX* first = TrendChild({100, 100}, {250, 150});
    const QRect opened =
        c.taken.isEmpty() ? QRect(100, 100, 250, 150) : QRect(QPoint(c.normal.left, c.normal.top), c.taken);
    EXPECT_EQ(first->geometry(), opened) << text;
    CMDIChildWndX* second = TrendChild({40, 30}, {250, 150});
    EXPECT_EQ(second->geometry(), QRect(QPoint(40, 30), c.taken.isEmpty() ? QSize(250, 150) : c.taken)) << text;
    delete second;
    delete first;
  }
}

// The normal rectangle is stored in pixels whatever the show state, and the
// next frame of the name opens there in that state.
TEST_F(FramesTest, AChildStoresItsNormalRectangleWhateverItsShowState) {
  struct Case {
    UINT show;
    const char* stored;
  };
  const Case cases[] = {
      {plat::SW_SHOWNORMAL, "0,1,0,0,0,0,30,30,330,230"},
      {plat::SW_SHOWMINIMIZED, "0,2,0,0,0,0,30,30,330,230"},
      {plat::SW_SHOWMAXIMIZED, "0,3,0,0,0,0,30,30,330,230"},
  };
  for (const Case& c : cases) {
    CMDIChildWndX* f = Frame(plant_, "Trend");
    f->setGeometry(30, 30, 300, 200);
    f->ShowChild(c.show);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Trend", ""), c.stored) << c.show;
    CMDIChildWndX* g = Frame(plant_, "Trend");
    EXPECT_EQ(g->isMinimized(), c.show == plat::SW_SHOWMINIMIZED) << c.show;
    EXPECT_EQ(g->isMaximized(), c.show == plat::SW_SHOWMAXIMIZED) << c.show;
    g->ShowChild(plat::SW_SHOWNORMAL);
    EXPECT_EQ(g->geometry(), QRect(30, 30, 300, 200)) << c.show;
    EXPECT_TRUE(g->close());
  }
}

TEST_F(FramesTest, AStoredPlacementIsShownOnlyWithTheVisibleFlagAndKeptByAFrameNeverShown) {
  plat::WINDOWPLACEMENT wp;
  wp.showCmd = plat::SW_SHOWMAXIMIZED;
  wp.rcNormalPosition = {20, 25, 320, 225};
  WritePlacement("WindowSettings", "WindowPos.Trend", wp);
  const std::string stored = GetProfileString("WindowSettings", "WindowPos.Trend", "");
  for (const bool visible : {true, false}) {
    auto* f = new CMDIChildWndX(&plant_);
    f->SetBaseTitle("Trend");
    f->Settings().visible = visible;
    CCreateContextX context{&trend_, &plant_, {}};
    ASSERT_TRUE(f->LoadFrame(IDR_TREND, 0, &main_, &context));
    f->show();
    EXPECT_EQ(f->isMaximized(), visible) << visible;
    if (!visible) {
      EXPECT_EQ(f->geometry(), QRect(20, 25, 300, 200));
    }
    delete f;
    // Maximised, it stores the rectangle it opened with as its normal one.
    if (visible) {
      EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Trend", ""), stored);
    }
  }
  WritePlacement("WindowSettings", "WindowPos.Trend", wp);
  // Made hidden and moved, but never shown: what was stored stays.
  CMDIChildWndX* hidden = Frame(plant_, "Trend", false);
  hidden->setGeometry(1, 2, 200, 100);
  delete hidden;
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Trend", ""), stored);
}

TEST_F(FramesTest, AMainFrameStoresItsPlacementWhenDestroyedWithoutAClose) {
  {
    CFrameWndX sdi;
    sdi.SetName("Sdi");
    sdi.show();
    sdi.setGeometry(60, 70, 480, 320);
  }
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Sdi", ""), "0,1,0,0,0,0,60,70,540,390");
  CFrameWndX again;
  again.SetName("Sdi");
  again.show();
  EXPECT_EQ(again.geometry(), QRect(60, 70, 480, 320));
  // Never shown, it keeps what is stored.
  {
    CFrameWndX unseen;
    unseen.SetName("Sdi");
    unseen.setGeometry(5, 5, 200, 200);
  }
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Sdi", ""), "0,1,0,0,0,0,60,70,540,390");
}

TEST_F(FramesTest, PaneSizesRoundTripInPixelsAndASplitterInASplitterIsNamedByItsPane) {
  CMDIChildWndX* f = PaneFrame(true);
  f->setGeometry(10, 10, 560, 300);
  QApplication::processEvents();
  CSplitterWndX* row = f->Settings().Splitter();
  ASSERT_NE(row, nullptr);
  auto* column = dynamic_cast<CSplitterWndX*>(row->widget(1));
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(row->Name(), "Panes");
  EXPECT_EQ(column->Name(), "Panes.1");
  const int rowTotal = row->sizes()[0] + row->sizes()[1] + row->sizes()[2];
  const int columnTotal = column->sizes()[0] + column->sizes()[1];
  ASSERT_GT(rowTotal, 400);
  ASSERT_GT(columnTotal, 150);
  row->setSizes({247, 149, rowTotal - 396});
  column->setSizes({61, columnTotal - 61});
  const QList<int> rowSizes = row->sizes(), columnSizes = column->sizes();
  ASSERT_EQ(rowSizes, (QList<int>{247, 149, rowTotal - 396}));
  ASSERT_EQ(columnSizes, (QList<int>{61, columnTotal - 61}));
  const int height = row->height(), width = column->width();
  EXPECT_TRUE(f->close());
  auto stored = [](const char* entry) { return GetProfileString("WindowSettings", entry, ""); };
  const std::map<std::string, std::string> expected = {
      {"WindowSize.Panes.0.0", Format("%d,%d", 247, height)},
      {"WindowSize.Panes.1.0", Format("%d,%d", 149, height)},
      {"WindowSize.Panes.2.0", Format("%d,%d", rowTotal - 396, height)},
      {"WindowSize.Panes.1.0.0", Format("%d,%d", width, 61)},
      {"WindowSize.Panes.1.0.1", Format("%d,%d", width, columnTotal - 61)},
  };
  for (const auto& [entry, text] : expected) EXPECT_EQ(stored(entry.c_str()), text) << entry;

  // The next frame of the name opens with those sizes.
  ProcessDeferredDeletes();
  CMDIChildWndX* again = PaneFrame(true);
  EXPECT_EQ(again->geometry(), QRect(10, 10, 560, 300));
  EXPECT_EQ(again->Settings().Splitter()->sizes(), rowSizes);
  EXPECT_EQ(static_cast<CSplitterWndX*>(again->Settings().Splitter()->widget(1))->sizes(), columnSizes);
  Save(&main_, "frames_panes.png");

  // One made and deleted unseen leaves them as they are.
  again->close();
  ProcessDeferredDeletes();
  delete PaneFrame(false);
  for (const auto& [entry, text] : expected) EXPECT_EQ(stored(entry.c_str()), text) << entry;
}

TEST_F(FramesTest, ReplacePaneViewInAndWithoutASplitter) {
  auto* f = new CMDIChildWndX(&plant_);
  f->Settings().name = "Split";
  CSplitterWndX* sp = f->Settings().CreateSplitter(f, Qt::Horizontal);
  CCreateContextX context{&trend_, &plant_, LabelView("unused")};
  ASSERT_TRUE(f->LoadFrame(IDR_TREND, WS_VISIBLE, &main_, &context));
  f->resize(500, 240);
  EXPECT_EQ(f->widget(), sp);  // the splitter is the client, no view over it
  // Panes not there yet: the first fills the splitter, the second the given
  // width, the third an even share.
  QWidget* left = f->Settings().ReplacePaneView(f, 0, LabelView("left"), &plant_);
  QWidget* right = f->Settings().ReplacePaneView(f, 1, LabelView("right"), &plant_, QSize(100, 50));
  ASSERT_EQ(sp->count(), 2);
  EXPECT_EQ(sp->sizes()[1], 100);
  f->Settings().ReplacePaneView(f, 2, LabelView("third"), &plant_);
  const QList<int> even = sp->sizes();
  EXPECT_LE(std::abs(even[0] - even[2]), 1);
  EXPECT_LE(std::abs(even[1] - even[2]), 1);
  EXPECT_EQ(static_cast<TrendView*>(left)->updates, 0);  // the frame's own initial update comes later

  // A pane that is there: the old view goes, the new one takes its size and
  // gets its initial update.
  sp->setSizes({200, 150, 150});
  const QList<int> before = sp->sizes();
  QPointer<QWidget> old = right;
  QWidget* replaced = f->Settings().ReplacePaneView(f, 1, LabelView("replaced"), &plant_);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(sp->widget(1), replaced);
  EXPECT_EQ(sp->sizes(), before);
  EXPECT_EQ(static_cast<TrendView*>(replaced)->updates, 1);
  EXPECT_EQ(CMDIChildWndX::GetSplitterPane(replaced, 2), sp->widget(2));
  EXPECT_EQ(CMDIChildWndX::GetSplitterPane(replaced, 3), nullptr);
  EXPECT_EQ(CMDIChildWndX::GetSplitterPane(f, 0), nullptr);

  // No splitter: the view becomes the frame's client with the given size.
  CFrameWndX sdi;
  QWidget* client = sdi.Settings().ReplacePaneView(&sdi, 0, LabelView("client"), &plant_, QSize(120, 80));
  EXPECT_EQ(sdi.centralWidget(), client);
  EXPECT_EQ(client->size(), QSize(120, 80));

  // The stored pane sizes of a splitter; one number alone is ignored.
  WriteProfileString("WindowSettings", "WindowSize.Panes.0.0", "120,80");
  WriteProfileString("WindowSettings", "WindowSize.Panes.1.0", "77");
  QWidget host;
  host.resize(400, 100);
  auto* split = new CSplitterWndX(Qt::Horizontal, &host);
  split->resize(400, 100);
  split->SetName("Panes");
  split->AddPane(new QLabel("left"), false);
  host.show();
  split->AddPane(new QLabel("right"), true);
  EXPECT_LT(split->sizes()[0], split->sizes()[1]);  // the stored 120 against the unrestored rest
}

TEST_F(FramesTest, AnInvisibleFrameIsActivatedUnshownWithAnInitialUpdate) {
  CMDIChildWndX* shown = Frame(plant_, "Trend");
  CMDIChildWndX* hidden = Frame(plant_, "Table", false);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(area_->activeSubWindow(), shown);  // the area activates shown frames only
  EXPECT_EQ(static_cast<TrendView*>(hidden->widget())->updates, 1);
  hidden->Settings().ShowFrame(hidden, true);
  EXPECT_TRUE(hidden->isVisible());
  EXPECT_EQ(area_->activeSubWindow(), hidden);
}

TEST_F(FramesTest, HidingTheActiveChildActivatesAnotherOfItsDocument) {
  QMenu windowMenu("&Window");
  windowMenu.addAction("&Cascade");
  SetWindowMenu(area_, &windowMenu);
  CMDIChildWndX* a = Frame(plant_, "Trend");
  CMDIChildWndX* d = Frame(line_, "Trend");
  CMDIChildWndX* b = Frame(plant_, "Trend");
  CMDIChildWndX* c = Frame(plant_, "Table");
  RefreshWindowMenu(area_);
  EXPECT_EQ(windowMenu.actions().size(), 6);  // own item, separator, four frames
  area_->setActiveSubWindow(b);
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj:1");
  b->ShowChild(plat::SW_HIDE);
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(area_->activeSubWindow(), a);  // not d, the newer frame of the other document
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj");
  EXPECT_EQ(GetProfileInt("WindowSettings", "WindowVisible.Trend", -1), 0);
  const QStringList entries = Texts(windowMenu.actions());
  EXPECT_EQ(entries.size(), 5);
  EXPECT_TRUE(entries.contains("&1 Trend - Plant.prj"));
  for (QAction* e : windowMenu.actions()) {
    if (e->isCheckable()) {
      EXPECT_EQ(e->isChecked(), e->text().endsWith("Trend - Plant.prj")) << e->text().toStdString();
    }
  }
  b->ShowChild(plat::SW_SHOWNORMAL);
  EXPECT_EQ(GetProfileInt("WindowSettings", "WindowVisible.Trend", -1), 1);
  EXPECT_EQ(b->windowTitle(), "Trend - Plant.prj:2");
  // Close modes hide or minimise.
  c->SetCloseMode(CMDIChildWndX::kHide);
  EXPECT_FALSE(c->close());
  EXPECT_FALSE(c->isVisible());
  d->SetCloseMode(CMDIChildWndX::kMinimize);
  EXPECT_FALSE(d->close());
  EXPECT_TRUE(d->isMinimized());
}

TEST_F(FramesTest, AClosedFrameIsGoneAndTheMainFrameIsAskedBeforeTheLastOfADocumentCloses) {
  std::vector<std::pair<UINT, QWidget*>> asked;
  std::intptr_t answer = -1;
  main_.SetMessageHandler([&](UINT message, QWidget* from) {
    asked.emplace_back(message, from);
    return answer;
  });
  QPointer<CMDIChildWndX> a = Frame(plant_, "Trend");
  QPointer<CMDIChildWndX> b = Frame(plant_, "Trend");
  Frame(plant_, "Table")->SetCloseMode(CMDIChildWndX::kHide);  // hides, never closes
  a->setGeometry(30, 40, 300, 200);
  EXPECT_EQ(b->windowTitle(), "Trend - Plant.prj:2");
  EXPECT_TRUE(a->close());  // b remains: not asked
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(plant_.framesClosed, 1);
  // Gone at once: out of the lists, its placement stored, the other one no
  // longer numbered.
  std::vector<CMDIChildWndX*> list;
  EXPECT_EQ(CMDIChildWndX::ListChildFrames(&list, &plant_, "Trend"), 1);
  EXPECT_EQ(list, (std::vector<CMDIChildWndX*>{b.data()}));
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Trend", ""), "0,1,0,0,0,0,30,40,330,240");
  EXPECT_EQ(b->windowTitle(), "Trend - Plant.prj");

  EXPECT_FALSE(b->close());  // the last one: asked once, and -1 cancels
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, WM_LAST_FRAME_CLOSING);
  EXPECT_EQ(asked[0].second, b.data());
  EXPECT_EQ(plant_.framesClosed, 1);
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(CMDIChildWndX::FindChildFrame(&plant_, "Trend"), b.data());
  answer = 0;
  b->setGeometry(50, 60, 320, 210);
  EXPECT_TRUE(b->close());
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(plant_.framesClosed, 2);
  EXPECT_EQ(CMDIChildWndX::FindChildFrame(&plant_, "Trend"), nullptr);
  ProcessDeferredDeletes();
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  // Opened again, a frame of the name is the first one and takes its place.
  EXPECT_EQ(Frame(plant_, "Trend")->geometry(), QRect(50, 60, 320, 210));
}

TEST_F(FramesTest, CreateForDocumentOwnsItsTemplateAndAPrivateClassBringsItsIcon) {
  auto* own = new CMDIChildWndX;
  own->SetPrivateClass("TrendClass", FilledIcon(Qt::blue));
  own->SetBaseTitle("Trend");
  ASSERT_TRUE(own->CreateForDocument(&line_, IDR_TREND, &main_, LabelView("own")));
  EXPECT_EQ(own->Document(), &line_);
  EXPECT_EQ(own->windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
  EXPECT_EQ(own->objectName(), "TrendClass");
  ASSERT_NE(own->Settings().context.templ, nullptr);
  EXPECT_NE(own->Settings().context.templ, &trend_);
  EXPECT_EQ(own->Settings().context.templ->resourceId, IDR_TREND);
  EXPECT_EQ(static_cast<TrendView*>(own->widget())->text(), "own");
  EXPECT_EQ(static_cast<TrendView*>(own->widget())->updates, 1);
  EXPECT_TRUE(own->isVisible());
  EXPECT_EQ(own->windowTitle(), "Trend - Line.prj");
  CMDIChildWndX* shared = Frame(plant_, "Trend");
  EXPECT_EQ(shared->windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST_F(FramesTest, StatusProgressIsADrawnBar) {
  const QColor face = main_.statusBar()->palette().color(QPalette::Button);
  const QColor inverted(255 - face.red(), 255 - face.green(), 255 - face.blue());
  struct Case {
    long long done, total;
    int percent;
  };
  const Case cases[] = {{1, 4, 25}, {9, 4, 100}, {-3, 4, 0}, {5, 0, 0}, {3, -4, 0}, {LLONG_MAX, LLONG_MAX, 100}};
  for (const Case& c : cases) {
    ShowStatusProgress(&main_, 1, c.done, c.total);
    auto* pane = main_.statusBar()->findChild<QLabel*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), "  ");  // blanked under the bar
    const QImage image = pane->grab().toImage();
    const int w = image.width(), y = 3;
    ASSERT_GT(w, 40);
    EXPECT_EQ(image.pixelColor(2, y), c.percent > 0 ? inverted : face) << c.percent;
    EXPECT_EQ(image.pixelColor(w - 3, y), c.percent == 100 ? inverted : face) << c.percent;
    if (c.percent == 25) {
      EXPECT_EQ(image.pixelColor(w / 4 - 3, y), inverted);
      EXPECT_EQ(image.pixelColor(w / 4 + 3, y), face);
      Save(main_.statusBar(), "frames_status_progress.png");
    }
    // The text: every pixel off the bar's own colour inside the pane is ink,
    // and the ink is the percentage's text, centred.
    const int split = 1 + (w - 2) * c.percent / 100;
    QRect ink;
    for (int x = 1; x < w - 1; ++x)
      for (int py = 1; py < image.height() - 1; ++py)
        if (image.pixelColor(x, py) != (x < split ? inverted : face)) ink |= QRect(x, py, 1, 1);
    const QString text = QString::asprintf("%i%%", c.percent);
    const QRect glyphs = QFontMetrics(QApplication::font()).tightBoundingRect(text);
    ASSERT_FALSE(ink.isEmpty()) << c.percent;
    EXPECT_NEAR(ink.width(), glyphs.width(), 2) << text.toStdString();
    EXPECT_NEAR(ink.height(), glyphs.height(), 2) << text.toStdString();
    EXPECT_NEAR(ink.center().x(), w / 2, 2) << text.toStdString();
    EXPECT_NEAR(ink.center().y(), image.height() / 2, 2) << text.toStdString();
  }
  // The message area can carry the bar too; a text ends it.
  ShowStatusProgress(&main_, 0, 1, 2);
  EXPECT_EQ(main_.statusBar()->currentMessage(), "");
  SetStatusPaneText(&main_, 0, "Ready");
  EXPECT_EQ(main_.statusBar()->currentMessage(), "Ready");
  SetStatusPaneText(&main_, 1, "done");
  EXPECT_EQ(main_.statusBar()->findChild<QLabel*>()->text(), "done");
}
