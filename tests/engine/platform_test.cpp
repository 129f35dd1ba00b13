// The platform layers the engine stands on: threads, hidden windows and their queues, COM
// apartment counting, INI files, per-user data protection, GUIDs.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "platform/ComApartment.h"
#include "platform/DataProtection.h"
#include "platform/Exceptions.h"
#include "platform/Guid.h"
#include "platform/IniFiles.h"
#include "platform/Messages.h"
#include "platform/Threads.h"
#include "tests/engine/TempDir.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// Written by the started thread and read by the test thread while both run, so both fields are
// atomic.
struct Runs {
  std::atomic<int> count{0};
  std::atomic<std::uint32_t> tid{0};
};

void countRun(void* arg) {
  auto* r = static_cast<Runs*>(arg);
  // The id is stored before the count rises, so a test that has seen count reach 1 can read tid
  // and get the finished value.
  r->tid = GetCurrentThreadId();
  ++r->count;
}

// Polls about once a millisecond for up to 5000 rounds, then evaluates the condition once more for
// the assertion, so the condition must bear being called repeatedly. A failed ASSERT_TRUE leaves
// this helper but not the calling test, which carries on with its next line.
void waitFor(const std::function<bool()>& cond) {
  for (int i = 0; i < 5000 && !cond(); ++i) Sleep(1);
  ASSERT_TRUE(cond());
}

}  // namespace

TEST(Threads, RunsOnlyOnceResumedAndAnyPriorityIsAccepted) {
  Runs r;
  std::uint32_t id = 0;
  TThreadHandle h = CreateSuspendedThread(&countRun, &r, id);
  ASSERT_NE(h, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // Leaves time for a thread that started too early to count itself before the zero is checked.
  Sleep(20);
  EXPECT_EQ(r.count, 0);
  // Raising a priority needs privileges a test run does not have: ignored, not refused.
  for (auto p : {TThreadPriority::tpTimeCritical, TThreadPriority::tpIdle, TThreadPriority::tpNormal})
    EXPECT_TRUE(SetThreadPriority(h, ThreadPriorityValue(p)));
  EXPECT_TRUE(ResumeThread(h));
  // The first resume used up the suspension, so a second one reports false whether the thread is
  // still running or has ended.
  EXPECT_FALSE(ResumeThread(h));
  waitFor([&] { return r.count == 1; });
  EXPECT_EQ(r.tid, id);
  // An ended thread's id may belong to another thread by now: the handle reaches nothing.
  waitFor([&] { return !SetThreadPriority(h, 0); });
  // The handle outlives its thread: it still closes once after the thread has ended. From then on
  // the same value is refused by close, priority and resume alike.
  EXPECT_TRUE(CloseThreadHandle(h));
  EXPECT_FALSE(CloseThreadHandle(h));
  EXPECT_FALSE(SetThreadPriority(h, 0));
  EXPECT_FALSE(ResumeThread(h));
}

TEST(Threads, ClosingAThreadNeverResumedEndsItWithoutRunning) {
  // The thread's argument lives in this stack frame, so a thread that ran after the close could
  // write to it once the test has returned.
  Runs r;
  std::uint32_t id = 0;
  TThreadHandle h = CreateSuspendedThread(&countRun, &r, id);
  EXPECT_TRUE(CloseThreadHandle(h));
  Sleep(20);
  EXPECT_EQ(r.count, 0);
}

TEST(Threads, PriorityTableAndTicks) {
  // Indexed by the enumerator's number, so the order of the enumerators is pinned along with the
  // values: 0 gives -15, 3 gives 0 and 6 gives 15.
  const int expected[] = {-15, -2, -1, 0, 1, 2, 15};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ThreadPriorityValue(static_cast<TThreadPriority>(i)), expected[i]);
  std::uint32_t t0 = GetTickCount();
  Sleep(30);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x0000000E is
  // still 30.
  std::uint32_t d = GetTickCount() - t0;
  EXPECT_GE(d, 30u);
  // The upper bound catches a wrong unit: 30 ms counted in microseconds would come out near 30000.
  EXPECT_LT(d, 5000u);
  std::atomic<std::int32_t> n{0};
  // Both functions return the value after the change, not the one before it.
  EXPECT_EQ(InterlockedIncrement(n), 1);
  EXPECT_EQ(InterlockedDecrement(n), 0);
}

namespace {

// One dispatched message. The thread is the one that ran the window procedure, which need not be
// the one that posted.
struct Seen {
  std::uint32_t thread;
  HWND wnd;
  std::uint32_t msg;
  WPARAM w;
};
// Guards gSeen, because a window procedure runs on whichever thread owns the window, and one test
// has a second thread dispatch.
std::mutex gSeenLock;
// Shared by the message tests, which is why they call takeSeen before they start: it drops
// whatever an earlier test left.
std::vector<Seen> gSeen;

LRESULT recordProc(HWND wnd, std::uint32_t msg, WPARAM w, LPARAM) {
  std::lock_guard g(gSeenLock);
  gSeen.push_back({GetCurrentThreadId(), wnd, msg, w});
  return 7;
}

std::vector<Seen> takeSeen() {
  std::lock_guard g(gSeenLock);
  // Taking and clearing happen under one lock, so no message is lost or returned twice between the
  // two.
  return std::exchange(gSeen, {});
}

// Keeps the class registered for the length of one test. A class with a living window cannot be
// unregistered, so a test's windows must be gone before this object is destroyed.
struct WindowClass {
  WindowClass() { RegisterWindowClass("LumoTestWin", &recordProc); }
  ~WindowClass() { UnregisterWindowClass("LumoTestWin"); }
};

}  // namespace

TEST(Messages, PostedMessagesRunOnTheOwningThreadWhenItDispatches) {
  WindowClass cls;
  takeSeen();
  HWND w = CreateHiddenWindow("LumoTestWin");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(CreateHiddenWindow("NoSuchClass"), 0u);
  // The join makes sure both messages are queued before the owning thread looks at them.
  std::thread([&] {
    EXPECT_TRUE(PostMessage(w, 100, 1, 0));
    EXPECT_TRUE(PostMessage(w, 9977, 2, 0));
    EXPECT_EQ(ProcessMessages(), 0);  // another thread's queue holds nothing of ours
  }).join();
  // Posting just queues: the window procedure has not run, on either thread.
  EXPECT_TRUE(takeSeen().empty());
  TMsg m;
  // The last argument leaves the message in the queue, so the dispatch below still finds both
  // messages, and in the order they were posted.
  ASSERT_TRUE(PeekMessage(m, w, 9977, 9977, false));  // a filter skips the first message
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_EQ(ProcessMessages(), 2);
  auto seen = takeSeen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, 100u);
  EXPECT_EQ(seen[1].msg, 9977u);
  EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
  // Destroying drops what waits for the window; posting to it fails afterwards.
  EXPECT_TRUE(PostMessage(w, 5, 0, 0));
  EXPECT_FALSE(UnregisterWindowClass("LumoTestWin"));  // a window of the class still exists
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessage(w, 5, 0, 0));
  EXPECT_EQ(ProcessMessages(), 0);
}

TEST(Messages, BlockingDispatchWaitsForTheFirstMessage) {
  WindowClass cls;
  takeSeen();
  HWND w = CreateHiddenWindow("LumoTestWin");
  // With nothing queued, the wait runs out and reports zero messages.
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(20)), 0);
  std::thread t([&] {
    // The delay lets the main thread enter its wait first, so the message has to wake it. The 5000
    // ms there are a limit, not the expected time.
    Sleep(30);
    PostMessage(w, 42, 0, 0);
  });
  EXPECT_EQ(ProcessMessages(std::chrono::milliseconds(5000)), 1);
  t.join();
  EXPECT_EQ(takeSeen().size(), 1u);
  // Must come before cls goes out of scope, since a living window would keep the class registered.
  DestroyWindow(w);
}

TEST(Messages, AThreadThatEndsDeliversWhatWaitsAndTakesItsWindowsAlong) {
  WindowClass cls;
  takeSeen();
  HWND w = 0;
  std::uint32_t owner = 0;
  // The thread posts to its own window and returns without dispatching, so the message can be
  // delivered only on the way out. The join also makes w and owner readable afterwards.
  std::thread([&] {
    owner = GetCurrentThreadId();
    w = CreateHiddenWindow("LumoTestWin");
    PostMessage(w, 11, 0, 0);
  }).join();
  auto seen = takeSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, owner);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessage(w, 12, 0, 0));
}

TEST(ComApartment, CountsEntriesAndKeepsTheFirstModel) {
  // A thread of its own starts outside COM, whatever the test's main thread has done, and takes
  // its state with it when it ends.
  std::thread([] {
    // Traced: this entry makes the count 1, the refused scope leaves it at 1, the S_FALSE scope
    // takes it to 2 and back to 1, and CoUninitialize brings it to 0. If the refused scope left
    // COM when destroyed, the second scope would get S_OK instead of S_FALSE.
    EXPECT_EQ(CoInitializeEx(TCoModel::Multithreaded), S_OK);
    {
      TComScope sta(TCoModel::Apartment);  // refused: this thread keeps its model
      EXPECT_EQ(sta.Result(), RPC_E_CHANGED_MODE);
    }
    {
      TComScope mta(TCoModel::Multithreaded);
      EXPECT_EQ(mta.Result(), S_FALSE);
    }
    CoUninitialize();
    // Out of COM now: the next entry may choose again.
    TComScope sta(TCoModel::Apartment);
    EXPECT_EQ(sta.Result(), S_OK);
  }).join();
}

TEST(IniFiles, ReadsTheUsualFormAndKeepsWhatItDoesNotChange) {
  TempDir dir;
  std::string file = dir / "s.ini";
  WriteFile(file, "; note\r\n[Other]\r\nToken=x\r\n\r\n[ Main ]\r\n  appid =  A 1  \r\nLine without equals\r\n"
                  "SiteID=77\r\n\r\n[Last]\r\nK=V\r\n");
  TMemIniFile ini(file);
  // Section and key match without regard to case, and blanks around names and values are dropped,
  // while the blank inside "A 1" stays.
  EXPECT_EQ(ini.ReadString("main", "AppID", "d"), "A 1");
  // Token exists in [Other] alone, so asking for it in Main gives the default.
  EXPECT_EQ(ini.ReadString("MAIN", "Token", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("Main", "SiteID", -1), 77);
  // A changed entry keeps its place and the spelling of its key, here appid. A new key goes after
  // the section's last entry, before the blank line, and a new section goes to the end of the
  // file.
  ini.WriteString("Main", "APPID", "B");
  ini.WriteString("Main", "New", "n");
  ini.WriteString("Fresh", "K", "v");
  // Changes stay in memory until this call, which writes the file with plain newlines.
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(file),
            "; note\n[Other]\nToken=x\n\n[Main]\nappid=B\nLine without equals\nSiteID=77\nNew=n\n\n[Last]\nK=V\n"
            "[Fresh]\nK=v\n");
}

TEST(IniFiles, IntegersAreDecimalOnly) {
  TMemIniFile ini("");
  // The default asked for is 5, a value no valid case has, so 5 means the text was refused.
  // 2147483648 is one above the largest 32-bit integer and is refused, while -2147483648 still
  // fits.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"0", 0},      {"-12", -12}, {"+7", 7},   {"abc", 5},       {"12x", 5},
               {"", 5},       {"+-1", 5},   {"0x10", 5}, {"2147483648", 5}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) {
    ini.WriteString("S", "N", c.text);
    EXPECT_EQ(ini.ReadInteger("S", "N", 5), c.value) << c.text;
  }
}

TEST(IniFiles, RefusesTextThatWouldAddLines) {
  TempDir dir;
  std::string file = dir / "s.ini";
  // This class writes the file on every WriteString, so the file can be compared without a
  // separate update.
  TIniFile ini(file);
  ini.WriteString("S", "K", "v");
  const std::string before = ReadFile(file);
  // The fields are std::string so that a text with a NUL inside can be given with its length; as a
  // plain C string it would end at the "a".
  const struct {
    std::string section, key, value;
  } cases[] = {
      {"S", "K", "a\r\nToken=stolen"}, {"S", "K", "a\nb"}, {"S", "K", std::string("a\0b", 3)},
      {"S\n", "K", "v"},               {"S]", "K", "v"},   {"[S", "K", "v"},
      {"S", "K=1", "v"},               {"S", "[K", "v"},   {"S", "K]", "v"},
      {"S", "K\r", "v"},               {"S", "", "v"},
  };
  for (const auto& c : cases) EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException);
  // One comparison covers all the cases, because any of them that reached the file would have
  // changed it.
  EXPECT_EQ(ReadFile(file), before);
  // Keys may not hold '=' because a line is split at its first one: "K=a=b [c]" reads back as key
  // K with the value "a=b [c]".
  ini.WriteString("S", "K", "a=b [c]");  // '=', '[' and ']' are fine in a value
  EXPECT_EQ(TMemIniFile(file).ReadString("S", "K", ""), "a=b [c]");
}

TEST(IniFiles, NewFilesAreOwnerOnlyAndExistingOnesKeepTheirMode) {
  TempDir dir;
  std::string fresh = dir / "new.ini";
  TIniFile(fresh).WriteString("S", "K", "v");
  // Read and write for the owner, nothing for group or others.
  EXPECT_EQ(fileMode(fresh), 0600u);
  std::string shared = dir / "shared.ini";
  WriteFile(shared, "[S]\n");
  ::chmod(shared.c_str(), 0644);
  TIniFile(shared).WriteString("S", "K", "v");
  EXPECT_EQ(fileMode(shared), 0644u);
  EXPECT_EQ(ReadFile(shared), "[S]\nK=v\n");
  // A file that cannot be written raises, leaving nothing behind.
  TMemIniFile lost(dir / "missing-folder/x.ini");
  // Accepted, since it changes memory alone; the missing folder matters first when the file is
  // written.
  lost.WriteString("S", "K", "v");
  EXPECT_THROW(lost.UpdateFile(), EIniFileException);
}

// The key file's path is a process-wide setting, so each test points it into its own temporary
// folder. TearDown runs before dir is destroyed, so the setting does not go on naming a deleted
// folder.
class DataProtection : public ::testing::Test {
protected:
  void SetUp() override { SetDataProtectionKeyFile(dir / "cfg/lumokit/user.key"); }
  void TearDown() override { SetDataProtectionKeyFile(""); }
  TempDir dir;
};

TEST_F(DataProtection, SealsWithAKeyOfTheUsersOwn) {
  const std::string key = dir / "cfg/lumokit/user.key";
  EXPECT_EQ(ProtectData(""), "");
  EXPECT_FALSE(std::filesystem::exists(key));  // nothing secret stored, no key needed
  // The first value that needs sealing creates the key file and its folders, whose modes are
  // checked below.
  std::string sealed = ProtectData("s3cret token");
  EXPECT_TRUE(sealed.starts_with("{LUMO-DP1}"));
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
  EXPECT_NE(ProtectData("s3cret token"), sealed);  // a fresh nonce each time
  EXPECT_EQ(fileMode(key), 0600u);
  EXPECT_EQ(fileMode(dir / "cfg/lumokit"), 0700u);
  std::string plain;
  EXPECT_EQ(UnprotectData(sealed, plain), TUnprotect::Unprotected);
  EXPECT_EQ(plain, "s3cret token");
  // Text without the prefix is handed back unchanged and reported as Plain, so a caller can tell
  // it from a value that was opened.
  EXPECT_EQ(UnprotectData("written plain", plain), TUnprotect::Plain);
  EXPECT_EQ(plain, "written plain");
}

// The protected form with nothing after it holds the empty value: it opens as that, without a
// key and without decoding nothing.
TEST_F(DataProtection, AnEmptyProtectedValueIsTheEmptyValue) {
  // Filled beforehand to show that the output is overwritten, not left alone.
  std::string plain = "junk";
  EXPECT_EQ(UnprotectData("{LUMO-DP1}", plain), TUnprotect::Unprotected);
  EXPECT_EQ(plain, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "cfg/lumokit/user.key"));
}

TEST_F(DataProtection, ValuesThatCannotBeOpenedStayClosed) {
  std::string sealed = ProtectData("s3cret");
  std::string plain = "junk";
  std::string altered = sealed;
  // Changes one character whatever it was: an 'A' becomes 'B' and anything else becomes 'A', so
  // the altered text is sure to differ.
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  // All three carry the prefix, so they must be reported as Failed and not pass as Plain, and the
  // output must be emptied.
  for (const std::string& bad : {altered, std::string("{LUMO-DP1}!!!"), std::string("{LUMO-DP1}AAAA")}) {
    EXPECT_EQ(UnprotectData(bad, plain), TUnprotect::Failed) << bad;
    EXPECT_EQ(plain, "");
  }
  // Another user's key (or a lost one).
  SetDataProtectionKeyFile(dir / "other/user.key");
  // No key exists at the new path yet, so this is the lost key; once the next line has made one,
  // it is the wrong key.
  EXPECT_EQ(UnprotectData(sealed, plain), TUnprotect::Failed);
  ProtectData("x");  // makes the other key
  EXPECT_EQ(UnprotectData(sealed, plain), TUnprotect::Failed);
  EXPECT_EQ(plain, "");
}

TEST_F(DataProtection, AKeyFileOthersCanReadIsNotUsed) {
  const std::string key = dir / "cfg/lumokit/user.key";
  std::string sealed = ProtectData("s3cret");
  ::chmod(key.c_str(), 0644);
  std::string plain;
  EXPECT_EQ(UnprotectData(sealed, plain), TUnprotect::Failed);
  // Opening reports a failure as a result, but sealing throws, so a caller has no return value it
  // could store by mistake.
  EXPECT_THROW(ProtectData("s3cret"), Exception);
  ::chmod(key.c_str(), 0600);
  // The mode was put back and the file removed, so the refusal below comes from the link alone.
  // Its target does not exist: following it would create a key elsewhere.
  std::filesystem::remove(key);
  std::filesystem::create_symlink(dir / "elsewhere", key);  // never followed
  EXPECT_THROW(ProtectData("s3cret"), Exception);
}

TEST(Guid, RandomVersion4InRegistryForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string s = GUIDToString(CreateGUID());
    // 32 hex digits, 4 hyphens and 2 braces.
    ASSERT_EQ(s.size(), 38u);
    EXPECT_EQ(s.front(), '{');
    EXPECT_EQ(s.back(), '}');
    // The brace and 8 digits put the first hyphen at 9; groups of 4 put the others at 14, 19 and
    // 24.
    for (std::size_t p : {9u, 14u, 19u, 24u}) EXPECT_EQ(s[p], '-');
    // The third group opens with the version digit, and the fourth with the variant, whose top
    // bits 10 leave 8, 9, A or B.
    EXPECT_EQ(s[15], '4');
    EXPECT_NE(std::string("89AB").find(s[20]), std::string::npos);
    EXPECT_EQ(s.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos);
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200u);
  // The three numbers print with their highest digit first, not in memory order. The eight bytes
  // print in sequence: two form the fourth group and six the last.
  TGUID g{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(GUIDToString(g), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
}
