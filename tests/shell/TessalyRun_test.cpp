// The real Tessaly executable end to end, in the demo world: started with -auto it logs in,
// reaches the running state, uploads the sample rows and pulls the orders; a second copy
// started meanwhile ends at once and writes nothing; SIGTERM stops both workers and the program
// ends with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include <fstream>
#include <sstream>

#include "support/BuildTree.h"
#include "support/DemoWorld.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

// A started agent gets this long to reach a state (a hang guard, not a timing).
constexpr int kGuardMs = 60000;

// Until `done` holds, within the guard.
template <typename Condition>
bool WaitUntil(Condition done) {
  return vqtest::WaitUntil(done, kGuardMs);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Replaces the line `from` of the demo's Tessaly.ini by `to`.
void ReplaceInIni(const vqtest::DemoWorld& aWorld, const std::string& aFrom, const std::string& aTo) {
  const std::string ini = aWorld.ProgramDir() + "Tessaly.ini";
  std::string text = vqtest::ReadFileBytes(ini);
  const std::size_t at = text.find(aFrom);
  ASSERT_NE(at, std::string::npos) << aFrom;
  text.replace(at, aFrom.size(), aTo);
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
}

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// Starts the agent with "-auto" and a ten-minute start-up wait and returns once it waits (the
// updater line is written just before the wait); 0 when it never got there.
pid_t StartHeldAtTheAutoStartWait(vqtest::DemoWorld& world) {
  const std::string ini = world.ProgramDir() + "Tessaly.ini";
  std::string text = vqtest::ReadFileBytes(ini);
  const std::string noWait = "AutoStartWaitTime=0";
  if (text.find(noWait) == std::string::npos) return 0;
  text.replace(text.find(noWait), noWait.size(), "AutoStartWaitTime=600000");
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  const bool waiting = WaitUntil([&] { return world.LogText().find("升级检测失败，") != std::string::npos; });
  EXPECT_TRUE(waiting) << world.LogText();
  return waiting ? agent : 0;
}

// The whole main job of the agent, a second copy refused, and the polite end.
TEST(TessalyRun, AutoStartUploadsPullsAndEndsOnSigterm) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const std::string output = world.ProgramDir() + "first.out";
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen, output);

  // Logged in, both workers started, and the window saw the running state.
  ASSERT_TRUE(WaitUntil([&] { return Count(world.LogText(), "[工作线程] 工作线程开启成功.") == 2; }))
      << world.LogText();
  ASSERT_TRUE(WaitUntil([&] { return world.LogText().find("运行中...") != std::string::npos; })) << world.LogText();
  EXPECT_EQ(world.Platform().RequestsTo("Login.ashx").size(), 1u);

  // Every sample row uploaded, signed; both orders stored and handed to the back office.
  ASSERT_TRUE(WaitUntil([&] { return world.LogText().find("[上传]全部表数据上传完成") != std::string::npos; }))
      << world.LogText();
  const auto uploads = world.Platform().RequestsTo("UpTable.ashx");
  ASSERT_EQ(uploads.size(), 2u);
  for (const auto& page : uploads) EXPECT_TRUE(page.signatureValid);
  EXPECT_EQ(Count(uploads[0].field("json"), "\"item_no\""), std::size_t{vqtest::DemoWorld::kItemRows});
  EXPECT_NE(uploads[0].field("json").find("\\u519C\\u592B\\u5C71\\u6CC9"), std::string::npos);  // 农夫山泉
  EXPECT_EQ(Count(uploads[1].field("json"), "\"branch_no\""), std::size_t{vqtest::DemoWorld::kBranchRows});
  ASSERT_TRUE(WaitUntil([&] { return world.Database().Value("select count(*) from spf_t_pos_master") == "2"; }));
  const auto ordersHandedOver = [&] {
    std::size_t n = 0;
    for (const auto& call : world.Database().ExecLog()) n += call.proc == "pr_spf_soft_pos_data" ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return ordersHandedOver() == 2; }));

  // The log holds neither the operator's password nor the hash the platform received.
  const std::string login = world.Platform().RequestsTo("Login.ashx").front().field("json");
  const std::size_t hashAt = login.find("\"oper_pw\":\"");
  ASSERT_NE(hashAt, std::string::npos);
  const std::string hash = login.substr(hashAt + 11, 32);
  EXPECT_EQ(world.LogText().find(hash), std::string::npos);
  EXPECT_NE(world.LogText().find("\"oper_pw\":\"***\""), std::string::npos) << world.LogText();

  // A second copy of the same program ends at once, writing nothing anywhere.
  const std::string secondOutput = world.ProgramDir() + "second.out";
  const pid_t second = world.StartAgent({"-auto"}, kOffscreen, secondOutput);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(second, 20000), 0);
  EXPECT_EQ(vqtest::ReadFileBytes(secondOutput), "");
  EXPECT_EQ(Count(world.LogText(), "升级检测失败，"), 1u);
  // The demo's product keeps its own login: no outside library needed, its absence said once.
  EXPECT_EQ(Count(world.LogText(), "外部算法库加载失败："), 1u);
  EXPECT_EQ(world.Platform().RequestsTo("Login.ashx").size(), 1u);

  // The polite quit: both workers stop and are freed, exit code 0.
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 60000), 0) << world.LogText();
  const std::string log = world.LogText();
  EXPECT_EQ(Count(log, "[工作线程] 工作线程已结束."), 2u);
  EXPECT_EQ(Count(log, "[工作线程] 释放成功："), 2u);
}

// A shop that asked for no detailed logging gets none from the start: the login request, sent
// before any settings save, is not logged.
TEST(TessalyRun, NoDetailLogBeforeTheFirstSave) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  ReplaceInIni(world, "IsDetailLog=1", "IsDetailLog=0");

  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  ASSERT_TRUE(WaitUntil([&] { return world.LogText().find("运行中...") != std::string::npos; })) << world.LogText();
  EXPECT_EQ(world.Platform().RequestsTo("Login.ashx").size(), 1u);
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 60000), 0);
  const std::string log = world.LogText();
  EXPECT_EQ(log.find("[登录]请求"), std::string::npos) << log;
  EXPECT_EQ(log.find("oper_pw"), std::string::npos) << log;
}

// SIGINT (Ctrl-C) ends a running agent the same polite way.
TEST(TessalyRun, SigintIsAPoliteQuitToo) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  ASSERT_TRUE(WaitUntil([&] { return Count(world.LogText(), "[工作线程] 工作线程开启成功.") == 2; }))
      << world.LogText();
  ASSERT_EQ(::kill(agent, SIGINT), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 60000), 0);
  EXPECT_EQ(Count(world.LogText(), "[工作线程] 释放成功："), 2u);
}

// An exit while the platform holds an upload page ends the process within seconds: the held
// request is cancelled and both workers end, though the platform never answers.
TEST(TessalyRun, ExitCancelsAHeldRequest) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  world.Platform().SetDefault("UpTable.ashx", vqtest::FakeReply::Held("never", vqtest::FakeReply::Json("{}")));
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  ASSERT_TRUE(WaitUntil([&] { return !world.Platform().RequestsTo("UpTable.ashx").empty(); })) << world.LogText();
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 5000), 0) << world.LogText();
  const std::string log = world.LogText();
  EXPECT_EQ(Count(log, "[工作线程] 工作线程已结束."), 2u) << log;
  EXPECT_EQ(Count(log, "[工作线程] 释放成功："), 2u) << log;
  world.Platform().Release("never");
}

// Signals that keep coming while the agent shuts down are absorbed: the engine is still freed
// (both workers' end lines) and the exit code stays 0.
TEST(TessalyRun, FurtherSignalsDuringShutDownAreAbsorbed) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  ASSERT_TRUE(WaitUntil([&] { return Count(world.LogText(), "[工作线程] 工作线程开启成功.") == 2; }))
      << world.LogText();
  int exitCode = -1;
  for (int i = 0; i < kGuardMs / 20 && exitCode == -1; ++i) {
    ::kill(agent, i % 2 == 0 ? SIGTERM : SIGINT);
    exitCode = vqtest::DemoWorld::WaitExit(agent, 1);
  }
  EXPECT_EQ(exitCode, 0);
  const std::string log = world.LogText();
  EXPECT_EQ(Count(log, "[工作线程] 工作线程已结束."), 2u) << log;
  EXPECT_EQ(Count(log, "[工作线程] 释放成功："), 2u) << log;
}

// A SIGTERM during a long "-auto" wait ends the wait at once: the program ends politely without
// logging in.
TEST(TessalyRun, SigtermEndsTheAutoStartWait) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const pid_t agent = StartHeldAtTheAutoStartWait(world);
  ASSERT_GT(agent, 0);
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 15000), 0);
  EXPECT_TRUE(world.Platform().RequestsTo("Login.ashx").empty());
  EXPECT_EQ(world.LogText().find("工作线程开启成功"), std::string::npos);
}

// The running agent cannot dump core (its memory holds the connection's password) and keeps its
// log to its owner: the folder it made is 0700 and the day's file 0600, whatever the umask.
TEST(TessalyRun, NoCoreDumpAndTheLogIsTheOwners) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const vqtest::ScopedUmask mask(0);
  const pid_t agent = StartHeldAtTheAutoStartWait(world);
  ASSERT_GT(agent, 0);
  const std::string limits = vqtest::ReadFileBytes("/proc/" + std::to_string(agent) + "/limits");
  const auto core = limits.find("Max core file size");
  ASSERT_NE(core, std::string::npos) << limits;
  std::istringstream row(limits.substr(core + std::string("Max core file size").size()));
  std::string soft;
  std::string hard;
  row >> soft >> hard;
  EXPECT_EQ(soft, "0");
  EXPECT_EQ(hard, "0");
  EXPECT_EQ(vqtest::FileMode(world.ProgramDir() + "log"), 0700u);
  EXPECT_EQ(vqtest::FileMode(world.LogFile()), 0600u);
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 15000), 0);
}

}  // namespace

// Starts the agent with -auto while the database is down; returns once the main window says it
// waits for the database (0 when it never does).
pid_t StartWhileDatabaseDown(vqtest::DemoWorld& world) {
  world.Database().SetLinkLost(true);
  const pid_t agent = world.StartAgent({"-auto"}, kOffscreen);
  const bool waiting = WaitUntil([&] {
    return world.LogText().find("[主窗口] 等待数据库连接，连接后自动启动服务...") != std::string::npos;
  });
  EXPECT_TRUE(waiting) << world.LogText();
  return waiting ? agent : 0;
}

// Started with -auto while the database is down (a shop computer whose SQL Server boots later),
// the agent shows the main window waiting for the database instead of asking for a login; once
// the database answers it logs in and starts by itself, and the whole job gets done.
TEST(TessalyRun, AutoStartWaitsForTheDatabase) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const pid_t agent = StartWhileDatabaseDown(world);
  ASSERT_GT(agent, 0);
  EXPECT_TRUE(world.Platform().RequestsTo("Login.ashx").empty());
  EXPECT_EQ(world.LogText().find("工作线程开启成功"), std::string::npos);

  world.Database().SetLinkLost(false);
  ASSERT_TRUE(WaitUntil([&] { return Count(world.LogText(), "[工作线程] 工作线程开启成功.") == 2; }))
      << world.LogText();
  ASSERT_TRUE(WaitUntil([&] { return world.LogText().find("[上传]全部表数据上传完成") != std::string::npos; }))
      << world.LogText();
  ASSERT_TRUE(WaitUntil([&] { return world.Database().Value("select count(*) from spf_t_pos_master") == "2"; }));
  EXPECT_EQ(world.Platform().RequestsTo("Login.ashx").size(), 1u);
  EXPECT_EQ(world.Platform().RequestsTo("UpTable.ashx").size(), 2u);
  const std::string log = world.LogText();
  EXPECT_EQ(Count(log, "[DM] 数据库帐套连接中断："), 1u) << log;
  EXPECT_EQ(Count(log, "[DM] 数据库帐套连接已恢复，中断"), 1u) << log;

  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 60000), 0) << world.LogText();
}

// A polite quit while the window waits for the database ends the program at once.
TEST(TessalyRun, SigtermEndsTheDatabaseWait) {
  vqtest::DemoWorld world(vqtest::BuildFile("src/shell/Tessaly"));
  const pid_t agent = StartWhileDatabaseDown(world);
  ASSERT_GT(agent, 0);
  ASSERT_EQ(::kill(agent, SIGTERM), 0);
  EXPECT_EQ(vqtest::DemoWorld::WaitExit(agent, 15000), 0);
  EXPECT_TRUE(world.Platform().RequestsTo("Login.ashx").empty());
  EXPECT_EQ(Count(world.LogText(), "[工作线程] 工作线程已结束."), 2u);
}
