#pragma once

// Plays the page's sound effects through the desktop's sound server
// (PulseAudio, or PipeWire's PulseAudio service) from its sample cache: each
// sound is rendered and uploaded once, then every play is one message and the
// server mixes it. What it keeps in the cache and plays at once is bounded
// (SampleCache); samples a run before this one left behind are removed when
// it connects. Connects at the first sound, on the GLib main loop; main
// thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "desktop/effects.hpp"
#include "desktop/sample_cache.hpp"

typedef struct pa_context pa_context;
typedef struct pa_glib_mainloop pa_glib_mainloop;
typedef struct pa_operation pa_operation;
typedef struct pa_stream pa_stream;

namespace desktop {

class EffectPlayer {
 public:
  // Called once for each play: when the server has started the sound, or
  // with the reason it will not.
  using Done = std::function<void(base::Status)>;

  EffectPlayer() : EffectPlayer(SampleCache::Limits{}) {}
  explicit EffectPlayer(SampleCache::Limits limits);
  ~EffectPlayer();
  EffectPlayer(const EffectPlayer&) = delete;
  EffectPlayer& operator=(const EffectPlayer&) = delete;

  void play(Effect effect, Done done);

  // What the player keeps in the server (tests and figures).
  const SampleCache& cache() const { return cache_; }

 private:
  struct Request {
    Effect effect;
    Done done;
    bool retried = false;  // uploaded again once after the server lost it
    SampleCache::Slot slot = 0;
  };
  struct Upload {
    EffectPlayer* owner;
    std::string sample;
    std::vector<float> pcm;
    std::size_t written = 0;
    pa_stream* stream = nullptr;
    std::vector<Request> waiting;
  };
  struct Flight {
    EffectPlayer* owner;
    Request request;
    pa_operation* operation = nullptr;
  };

  void connect();
  void on_context_state();
  // Removes our samples a run before this one left in the server, then
  // starts the sounds that waited for the connection.
  void clean_up_then_start();
  void end(Request& request, base::Status status);
  void start(Request request);
  void upload(const std::string& sample, Request request);
  void on_upload_state(Upload& upload);
  void on_upload_writable(Upload& upload, std::size_t bytes);
  void send(const std::string& sample, Request request);
  void on_played(Flight* flight, bool ok);
  // Ends every sound still on its way with `why` and drops the connection;
  // the next sound connects again.
  void fail_all(const std::string& why);
  void disconnect();

  pa_glib_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
  std::vector<Request> connecting_;
  std::map<std::string, std::unique_ptr<Upload>> uploads_;
  SampleCache cache_;
  std::map<Flight*, std::unique_ptr<Flight>> flights_;
};

}  // namespace desktop
