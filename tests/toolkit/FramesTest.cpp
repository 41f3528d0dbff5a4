#include "toolkit/Frames.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "ProfileFixture.h"
#include "toolkit/AppProfile.h"

using namespace toolkit;

using FramesTest = toolkittest::ProfileTest;

TEST_F(FramesTest, ChildrenOfOneDocumentAreNumbered) {
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  QObject document;
  document.setProperty("title", "Plant.prj");
  CMDIChildWndX* a = CreateFrameForDocument(&document, new QLabel("a"), area, true);
  a->SetBaseTitle("Trend");
  main.show();
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj");
  CMDIChildWndX* b = CreateFrameForDocument(&document, new QLabel("b"), area, true);
  b->SetBaseTitle("Trend");
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj:1");
  EXPECT_EQ(b->windowTitle(), "Trend - Plant.prj:2");
  int position = 0;
  EXPECT_EQ(b->CountSameName(&position, true), 2);
  EXPECT_EQ(position, 2);
  b->SetNamedValue(7, "channel");
  EXPECT_EQ(CMDIChildWndX::GetNamedValue(b->widget(), "channel"), 7u);
  EXPECT_EQ(CMDIChildWndX::GetNamedValue(a->widget(), "channel"), 0u);
  b->SetCloseMode(CMDIChildWndX::kHide);
  b->close();
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(a->windowTitle(), "Trend - Plant.prj");
}

TEST_F(FramesTest, PlacementAndPaneSizesPersist) {
  CFrameSettings unnamed;
  unnamed.name.clear();
  QWidget w;
  unnamed.RestorePlacement(&w, 1);
  unnamed.SavePlacement(&w);
  EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.", "none"), "none");  // no name: nothing kept

  {
    CFrameWndX frame;
    frame.setGeometry(30, 40, 400, 300);
    frame.show();
    frame.close();
  }
  EXPECT_NE(GetProfileString("WindowSettings", "WindowPos.MainFrame", ""), "");

  WriteProfileString("WindowSettings", "WindowSize.Split.0.0", "120,80");
  WriteProfileString("WindowSettings", "WindowSize.Split.1.0", "77");  // one number: ignored
  QWidget host;
  host.resize(400, 100);
  auto* split = new CSplitterWndX(Qt::Horizontal, &host);
  split->resize(400, 100);
  split->SetName("Split");
  split->AddPane(new QLabel("left"), false);
  host.show();
  split->AddPane(new QLabel("right"), true);
  EXPECT_LT(split->sizes()[0], split->sizes()[1]);  // the stored 120 against the unrestored rest

  QMainWindow main;
  SetStatusPaneText(&main, 0, "Ready");
  EXPECT_EQ(main.statusBar()->currentMessage(), "Ready");
  ShowStatusProgress(&main, 1, 3, 4);
  auto* pane = main.statusBar()->findChild<QLabel*>();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->text(), "75%");
  ShowStatusProgress(&main, 1, 9, 4);
  EXPECT_EQ(pane->text(), "100%");
}
