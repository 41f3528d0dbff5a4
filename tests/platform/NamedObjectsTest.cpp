#include <cstring>
#include <string>

#include "LinkTestSupport.h"
#include "platform/NamedObjects.h"

using namespace plat;
using plattest::Peer;

namespace {

class NamedObjectsTest : public plattest::PlatformTest {
 protected:
  void TearDown() override {
    for (const char* n : {"Event::SimComRequest.Com10", "Event::Other"}) DeleteNamedEvent(n);
    DeleteNamedMapping("Share::SimComRequest.Com10");
    plattest::PlatformTest::TearDown();
  }
};

TEST_F(NamedObjectsTest, EventSaturatesAtOne) {
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // created not signalled
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
  // A second handle of the same name is the same event.
  HANDLE again = CreateEvent("/Event::SimComRequest.Com10", false);
  EXPECT_TRUE(SetEvent(again));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST_F(NamedObjectsTest, SignalOfAnotherProcessWakesAndStaleSignalIsDrained) {
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  ASSERT_NE(e, 0u);
  Peer setter({"event-set", "Event::SimComRequest.Com10"});
  EXPECT_EQ(WaitForSingleObject(e, plattest::kPeerWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(setter.Wait(), 0);
  CloseHandle(e);

  // A signal left behind by a process that has ended outlives it...
  Peer left({"event-set", "Event::SimComRequest.Com10"});
  EXPECT_EQ(left.Expect("event-set"), "1");
  EXPECT_EQ(left.Wait(), 0);
  HANDLE client = CreateEvent("Event::SimComRequest.Com10", false);
  EXPECT_EQ(WaitForSingleObject(client, 0), WAIT_OBJECT_0);
  CloseHandle(client);
  // ...and the owner opening its link drains it.
  Peer crashed(
      {"register", "Class::SimComClient", "", "event-set", "Event::SimComRequest.Com10", "serve-until-closed"});
  EXPECT_EQ(crashed.Expect("event-set"), "1");
  crashed.Kill();
  HANDLE owner = CreateEvent("Event::SimComRequest.Com10", true);
  EXPECT_EQ(WaitForSingleObject(owner, 0), WAIT_TIMEOUT);
  CloseHandle(owner);
}

TEST_F(NamedObjectsTest, SharedMemoryCrossesProcessesAndCanBeZeroed) {
  HANDLE m = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  ASSERT_NE(m, 0u);
  const char* view = static_cast<const char*>(MapViewOfFile(m));
  ASSERT_NE(view, nullptr);
  Peer writer({"shm-write", "Share::SimComRequest.Com10", "0430:;"});
  EXPECT_EQ(writer.Expect("shm-written"), "1");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_STREQ(view, "0430:;");

  HANDLE kept = CreateFileMapping("Share::SimComRequest.Com10", 1024, false);
  EXPECT_STREQ(static_cast<const char*>(MapViewOfFile(kept)), "0430:;");
  HANDLE zeroed = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  const char* z = static_cast<const char*>(MapViewOfFile(zeroed));
  EXPECT_EQ(z[0], '\0');
  EXPECT_EQ(view[0], '\0');  // one memory
  EXPECT_EQ(std::memcmp(z, std::string(1024, '\0').data(), 1024), 0);
  CloseHandle(kept);
  CloseHandle(zeroed);
  CloseHandle(m);
}

TEST_F(NamedObjectsTest, BadNamesAndSizesAreRefused) {
  for (const char* name : {"", "a/b", "x y", "Event::..\\x", "Ev\n"}) {
    EXPECT_EQ(CreateEvent(name, true), 0u) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMapping(name, 16, true), 0u) << name;
  }
  EXPECT_EQ(CreateEvent(nullptr, true), 0u);
  EXPECT_EQ(CreateFileMapping("Share::Big", 0, true), 0u);
  EXPECT_EQ(CreateFileMapping("Share::Big", (16u << 20) + 1, true), 0u);
  EXPECT_EQ(MapViewOfFile(12345), nullptr);
  EXPECT_FALSE(SetEvent(12345));
}

}  // namespace
