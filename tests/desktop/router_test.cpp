#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <gio/gio.h>

#include "built_in_context.hpp"
#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"
#include "desktop/router.hpp"
#include "desktop/transfer.hpp"
#include "desktop/assets.hpp"
#include "support/temp_dir.hpp"
#include "text/text.hpp"

namespace {

// Collects the one answer of a call, from whichever thread gives it.
class Recorder final : public shell::Responder {
 public:
  void resolve(std::string json_text) override { settle("resolve", std::move(json_text)); }
  void reject(std::string message) override { settle("reject", std::move(message)); }

  std::pair<std::string, std::string> wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return answer_.has_value(); });
    return *answer_;
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  int answers() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  void settle(const char* how, std::string text) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (answer_) return;
    answer_.emplace(how, std::move(text));
    thread_ = std::this_thread::get_id();
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::pair<std::string, std::string>> answer_;
  std::thread::id thread_;
  int count_ = 0;
};

std::shared_ptr<desktop::AppCore> make_core(std::vector<std::string> plugins) {
  desktop::RunOptions options;
  options.plugins = std::move(plugins);
  return std::make_shared<desktop::AppCore>(built_in_context(), std::move(options));
}

using Answer = std::pair<std::string, std::string>;

std::pair<std::string, std::string> route(desktop::AppCore& core, std::string cmd, nlohmann::json args) {
  auto recorder = std::make_shared<Recorder>();
  desktop::route_request(core, request(std::move(cmd), std::move(args)), recorder);
  return recorder->wait();
}

TEST(Router, EveryModuleOfTheTableHasAHandler) {
  for (const auto& entry : desktop::plugin_table()) {
    EXPECT_NE(entry.run, nullptr) << entry.name;
    EXPECT_EQ(desktop::find_plugin(entry.name), &entry.run);
  }
  for (const char* module : desktop::kPluginOrder) EXPECT_NE(desktop::find_plugin(module), nullptr) << module;
  EXPECT_EQ(desktop::find_plugin("nope"), nullptr);
}

TEST(Router, AnswersPluginCallsByTheirTables) {
  auto core = make_core({std::begin(desktop::kPluginOrder), std::end(desktop::kPluginOrder)});
  EXPECT_EQ(route(*core, "plugin:app|name", {}), Answer("resolve", "\"Tavizo\""));
  EXPECT_EQ(route(*core, "plugin:event|listen", {}), Answer("resolve", "1"));
  EXPECT_EQ(route(*core, "plugin:event|listen", {}), Answer("resolve", "2"));
  EXPECT_EQ(route(*core, "plugin:path|basename", {{"path", "/a/b.txt"}}), Answer("resolve", "\"b.txt\""));
  // No window yet: window operations say so.
  EXPECT_EQ(route(*core, "plugin:window|outer_size", {}), Answer("reject", "main window not found"));
  EXPECT_EQ(
      route(*core, "plugin:event|emit", {}).second.starts_with("invalid args `event` for command `plugin:event|emit`"),
      true);
}

TEST(Router, AModuleNotRegisteredAtStartIsUnavailable) {
  auto core = make_core({"dialog", "process"});
  const auto answer = route(*core, "plugin:fs|exists", {{"path", "/"}});
  EXPECT_EQ(answer.first, "reject");
  EXPECT_EQ(answer.second, "plugin:fs|exists is not available: plugin not registered");
}

TEST(Router, FileOperationsRunOffTheCallingThread) {
  testing_support::TempDir dir;
  std::ofstream(dir / "note.txt") << "hello";
  auto core = make_core({std::begin(desktop::kPluginOrder), std::end(desktop::kPluginOrder)});
  core->fs_scope->allow(dir / "note.txt", false);
  auto recorder = std::make_shared<Recorder>();
  desktop::route_request(*core, request("plugin:fs|read_text_file", {{"path", (dir / "note.txt").string()}}), recorder);
  EXPECT_EQ(recorder->wait(), Answer("resolve", "\"hello\""));
  EXPECT_NE(recorder->thread(), std::this_thread::get_id());

  // Many calls at once all settle, each once, on the few threads of the pool.
  std::vector<std::shared_ptr<Recorder>> many;
  for (int i = 0; i < 32; ++i) {
    many.push_back(std::make_shared<Recorder>());
    desktop::route_request(*core, request("plugin:fs|exists", {{"path", (dir / "note.txt").string()}}), many.back());
  }
  for (auto& r : many) EXPECT_EQ(r->wait(), Answer("resolve", "true"));
  core.reset();  // joins the pool
  for (auto& r : many) EXPECT_EQ(r->answers(), 1);
}

TEST(Router, ACallThatWillPostItsArgumentsGetsAPassOnlyPastTheGate) {
  auto core = make_core({"fs"});
  auto denied = request("plugin:log|log", {});
  denied.upload = true;
  desktop::begin_upload(*core, denied);
  auto allowed = request("import_local_backup", {});
  allowed.id = 2;
  allowed.upload = true;
  desktop::begin_upload(*core, allowed);

  std::vector<std::string> scripts;
  {
    std::lock_guard lock(core->queued_mutex);
    scripts = core->queued_scripts;
  }
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], desktop::reject_script("page", 1, "Command plugin:log|log not allowed by ACL"));
  // The pass is the last string of the script; the store knows it once, for our origin only.
  const auto end = scripts[1].rfind('"');
  const auto begin = scripts[1].rfind('"', end - 1) + 1;
  const std::string pass = scripts[1].substr(begin, end - begin);
  EXPECT_EQ(scripts[1], desktop::upload_script("page", 2, pass));
  const auto now = desktop::TicketStore::Clock::now();
  EXPECT_FALSE(core->tickets.redeem_upload(pass, "https://example.com", now));
  const auto call = core->tickets.redeem_upload(pass, desktop::kAppOrigin, now);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->page, "page");
  EXPECT_EQ(call->id, 2);
  EXPECT_EQ(call->cmd, "import_local_backup");
  EXPECT_FALSE(core->tickets.redeem_upload(pass, desktop::kAppOrigin, now));
}

// Posted arguments are applied only when they arrived whole, within the
// bound, and while the document that sent them still waits for the answer.
TEST(Router, PostedArgumentsAreAppliedOnlyWholeAndWhileTheirPageWaits) {
  constexpr std::string_view kBody = R"({"rawBackup":"TAVIZO_BACKUP::abc="})";
  const std::string routed = desktop::reject_script("page", 1, "Command import_local_backup not found");
  struct Case {
    const char* name;
    std::optional<std::size_t> declared;
    std::string body;
    bool page_gone;
    std::string refused;  // the refusal before a byte is read, if any
    std::string script;   // what the page then gets, empty for nothing
  };
  const Case cases[] = {
      {"whole", kBody.size(), std::string(kBody), false, "", routed},
      {"size unknown", std::nullopt, std::string(kBody), false, "", routed},
      {"cut short (the post aborted)", kBody.size(), std::string(kBody.substr(0, 20)), false, "",
       desktop::reject_script("page", 1, "the arguments of command `import_local_backup` arrived incomplete")},
      {"declared over the bound", desktop::kMaxUpload + 1, std::string(kBody), false,
       "the arguments of command `import_local_backup` are larger than 128 MiB", ""},
      {"unreadable", 5, "{nope", false, "",
       desktop::reject_script("page", 1, "the arguments of command `import_local_backup` are not valid JSON")},
      {"its page reloaded meanwhile", kBody.size(), std::string(kBody), true, "", ""},
  };
  for (const auto& c : cases) {
    auto core = make_core({});
    core->dispatcher = nullptr;  // a routed call is answered "not found", which shows it was routed
    GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(c.body.data(), c.body.size()),
                                                               static_cast<gssize>(c.body.size()), g_free);
    g_object_ref(stream);  // ours, to see whether it was read
    const auto taken = desktop::receive_posted(
        *core, desktop::TicketStore::Call{"page", 1, "import_local_backup", core->document}, stream, c.declared);
    if (c.page_gone) ++core->document;
    EXPECT_EQ(taken ? std::string() : taken.error().text, c.refused) << c.name;
    if (!c.refused.empty()) {
      EXPECT_EQ(g_seekable_tell(G_SEEKABLE(stream)), 0) << c.name << ": nothing read";
    }
    // The command thread reads (a refusal is queued for the page then); the
    // main loop's next turn routes. The queue is looked at before the turn
    // that would send it on.
    std::promise<void> read;
    core->command_thread->post([&read] { read.set_value(); });
    read.get_future().wait();
    const auto queued = [&] {
      std::lock_guard lock(core->queued_mutex);
      return core->queued_scripts;
    };
    std::vector<std::string> scripts = queued();
    if (scripts.empty()) {
      g_main_context_iteration(nullptr, FALSE);
      scripts = queued();
    }
    EXPECT_EQ(scripts.empty() ? std::string() : scripts.front(), c.script) << c.name;
    g_object_unref(stream);
  }
}

// The page decodes each part of an answer on its own: no part ends inside a
// UTF-8 sequence, and the parts join to the whole answer.
TEST(Router, AnAnswerBehindPassesIsCutBetweenCharacters) {
  auto core = make_core({});
  std::string body(desktop::kAnswerPart - 1, 'a');
  for (int i = 0; i < 300000; ++i) body += "\xF0\x9F\x99\x82";  // 🙂, four bytes, across every part's end
  const std::string passes = core->stash_answer(body);
  std::string joined;
  for (std::size_t at = 0; at <= passes.size();) {
    const std::size_t comma = std::min(passes.find(',', at), passes.size());
    auto part = core->tickets.redeem_answer(passes.substr(at, comma - at), desktop::kAppOrigin,
                                            desktop::TicketStore::Clock::now());
    ASSERT_TRUE(part);
    EXPECT_TRUE(text::is_valid_utf8(*part)) << "part at " << joined.size();
    joined += *part;
    at = comma + 1;
  }
  EXPECT_EQ(joined, body);
}

}  // namespace
