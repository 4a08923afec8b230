/*
 * Plays effects through the sound server's asynchronous API, on the GLib main loop. play holds
 * requests in connecting_ until the context is ready and the leftover samples are swept. start
 * then takes a SampleCache slot and either plays a cached sample, joins an upload already running,
 * or renders and uploads the sound. Running uploads and plays are heap objects owned by uploads_
 * and flights_, so the C callbacks get stable pointers and the code can extract them by key.
 * fail_all answers everything pending and drops the context, so the next play connects afresh.
 */
#include "desktop/effect_player.hpp"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace desktop {

namespace {

constexpr const char* kUnreachable = "the sound server is not reachable";
constexpr const char* kNotUploaded = "the sound could not be uploaded";
constexpr const char* kNotPlayed = "the sound could not be played";
constexpr const char* kTooMany = "too many sounds are playing at once";
constexpr std::string_view kOurs = "tavizo-";

// Joins the fixed message with the context's last error as the server words it, e.g. "the sound
// could not be played: " followed by the server's text.
std::string reason(pa_context* context, const char* what) {
  return std::string(what) + ": " + pa_strerror(pa_context_errno(context));
}

// Lets go of a stream so that none of its callbacks can come back to us.
void release(pa_stream* stream, bool disconnect) {
  // The callbacks are cleared before the unref so a later state change cannot reach an Upload the
  // caller is about to free; disconnect is false when the stream never connected or has already
  // ended.
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  if (disconnect) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

}  // namespace

// The GLib adapter makes every server callback run on the program's main loop; no connection is
// made until the first play.
EffectPlayer::EffectPlayer(SampleCache::Limits limits) : loop_(pa_glib_mainloop_new(nullptr)), cache_(limits) {}

EffectPlayer::~EffectPlayer() {
  // fail_all runs first so every pending Done gets an answer and the context is let go before the
  // loop it was made on is freed.
  fail_all("the program is closing");
  pa_glib_mainloop_free(loop_);
}

void EffectPlayer::play(Effect effect, Done done) {
  Request request{std::move(effect), std::move(done)};
  // Only the first waiting request starts a connection, because context_ stays set while
  // connecting; fail_all resets it, so a play after a failure connects again.
  if (ready_) return start(std::move(request));
  connecting_.push_back(std::move(request));
  if (!context_) connect();
}

void EffectPlayer::connect() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tavizo");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.tavizo.desktop");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "com.tavizo.desktop");
  context_ = pa_context_new_with_proplist(pa_glib_mainloop_get_api(loop_), "Tavizo", props);
  pa_proplist_free(props);
  // With no context nothing can proceed, so the queued requests are answered at once.
  if (!context_) return fail_all(kUnreachable);
  pa_context_set_state_callback(
      context_, [](pa_context*, void* self) { static_cast<EffectPlayer*>(self)->on_context_state(); }, this);
  // Never starts a server of its own: a desktop without one has no sound.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    fail_all(reason(context_, kUnreachable));
}

void EffectPlayer::on_context_state() {
  // READY leads to the sweep of old samples; FAILED or TERMINATED ends every request, and ready_
  // tells a server that went away from one never reached; the connecting states are ignored.
  switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY:
      return clean_up_then_start();
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      return fail_all(reason(context_, ready_ ? "the sound server went away" : kUnreachable));
    default:
      return;
  }
}

void EffectPlayer::clean_up_then_start() {
  // A sample of ours that nobody removed (the program ended while it was in
  // the cache) would stay there for the server's life.
  pa_operation* listing = pa_context_get_sample_info_list(
      context_,
      [](pa_context* context, const pa_sample_info* info, int eol, void* self) {
        // The list callback runs once for each cached sample with eol 0, then once more with eol
        // set; a sample with our prefix is removed without waiting for the result.
        if (eol == 0 && info && info->name && std::string_view(info->name).starts_with(kOurs)) {
          if (pa_operation* removed = pa_context_remove_sample(context, info->name, nullptr, nullptr))
            pa_operation_unref(removed);
          return;
        }
        auto* player = static_cast<EffectPlayer*>(self);
        // Only the final call starts the waiting requests, and only while context_ is still the
        // context that was listed, so a late answer cannot mark a replaced connection ready.
        if (eol != 0 && player->context_ == context) {
          player->ready_ = true;
          std::vector<Request> waiting = std::exchange(player->connecting_, {});
          for (Request& request : waiting) player->start(std::move(request));
        }
      },
      this);
  // If the listing cannot be requested the sweep is skipped and the waiting sounds start now
  // rather than waiting forever.
  if (listing) return pa_operation_unref(listing);
  ready_ = true;
  std::vector<Request> waiting = std::exchange(connecting_, {});
  for (Request& request : waiting) start(std::move(request));
}

void EffectPlayer::end(Request& request, base::Status status) {
  // The slot is zeroed as it is released, so ending the same request again cannot release it
  // twice.
  if (request.slot != 0) cache_.release(std::exchange(request.slot, 0));
  request.done(std::move(status));
}

void EffectPlayer::start(Request request) {
  const auto now = SampleCache::Clock::now();
  const auto slot = cache_.begin(now);
  // No slot is held yet, so done is called directly rather than through end.
  if (!slot) return request.done(base::fail(base::ErrorKind::io, kTooMany));
  request.slot = *slot;
  std::string sample = effect_sample_name(request.effect);
  switch (cache_.place(sample)) {
    case SampleCache::Place::cached:
      return send(sample, std::move(request));
    case SampleCache::Place::uploading:
      // Relies on uploads_ holding an entry for every sample the cache reports as uploading; at()
      // throws otherwise.
      uploads_.at(sample)->waiting.push_back(std::move(request));
      return;
    case SampleCache::Place::absent:
      return upload(sample, std::move(request));
  }
}

void EffectPlayer::upload(const std::string& sample, Request request) {
  // Rendered only once there is room for it.
  const std::size_t frames = effect_frames(request.effect.tones);
  // Multiplying before dividing keeps whole nanoseconds: 24000 frames at kEffectRate 48000 give
  // 500 ms.
  const auto length = std::chrono::nanoseconds(static_cast<long long>(frames) * 1'000'000'000LL / kEffectRate);
  // admit reserves 4 bytes a frame and returns the names it evicted to make room, or nothing when
  // the limits leave no room.
  const auto dropped = cache_.admit(sample, frames * sizeof(float), length, SampleCache::Clock::now());
  if (!dropped) return end(request, base::fail(base::ErrorKind::io, kTooMany));
  std::vector<float> pcm = render_effect(request.effect.tones);
  // Evicted samples are removed from the server without waiting for the result.
  for (const std::string& name : *dropped) {
    if (pa_operation* removed = pa_context_remove_sample(context_, name.c_str(), nullptr, nullptr))
      pa_operation_unref(removed);
  }
  // The Upload lives on the heap so the address given to the stream callbacks stays fixed while
  // uploads_ changes.
  auto owned = std::make_unique<Upload>(Upload{this, sample, std::move(pcm)});
  Upload& entry = *owned;
  entry.waiting.push_back(std::move(request));
  // Mono 32-bit float at kEffectRate, the format render_effect produces.
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(kEffectRate), 1};
  entry.stream = pa_stream_new(context_, sample.c_str(), &spec, nullptr);
  // The entry never reached uploads_, so forgetting the sample and ending its one request is all
  // the cleanup.
  if (!entry.stream) {
    const std::string why = reason(context_, kNotUploaded);
    cache_.forget(sample);
    for (Request& r : entry.waiting) end(r, base::fail(base::ErrorKind::io, why));
    return;
  }
  // Stored before the stream connects, so on_upload_state can extract it by name.
  uploads_.emplace(sample, std::move(owned));
  pa_stream_set_state_callback(
      entry.stream,
      [](pa_stream*, void* u) { static_cast<Upload*>(u)->owner->on_upload_state(*static_cast<Upload*>(u)); }, &entry);
  pa_stream_set_write_callback(
      entry.stream,
      [](pa_stream*, size_t bytes, void* u) {
        static_cast<Upload*>(u)->owner->on_upload_writable(*static_cast<Upload*>(u), bytes);
      },
      &entry);
  // The full byte count is declared up front; the server then asks for data through the write
  // callback.
  if (pa_stream_connect_upload(entry.stream, entry.pcm.size() * sizeof(float)) < 0) {
    release(entry.stream, false);
    const std::string why = reason(context_, kNotUploaded);
    // extract takes ownership out of the map, so the Upload is freed at the end of this block,
    // after its requests are answered.
    std::unique_ptr<Upload> ended = std::move(uploads_.extract(sample).mapped());
    cache_.forget(sample);
    for (Request& r : ended->waiting) end(r, base::fail(base::ErrorKind::io, why));
  }
}

void EffectPlayer::on_upload_writable(Upload& entry, std::size_t bytes) {
  const std::size_t total = entry.pcm.size() * sizeof(float);
  // Only what is left is written: with 96000 bytes in all, 65536 written and 65536 asked for,
  // 30464 go out.
  const std::size_t n = std::min(bytes, total - entry.written);
  if (n > 0) {
    pa_stream_write(entry.stream, reinterpret_cast<const char*>(entry.pcm.data()) + entry.written, n, nullptr, 0,
                    PA_SEEK_RELATIVE);
    entry.written += n;
  }
  // After the last byte the write callback is removed and finish_upload stores the sample; the
  // stream then terminates, which on_upload_state sees.
  if (entry.written == total) {
    pa_stream_set_write_callback(entry.stream, nullptr, nullptr);
    pa_stream_finish_upload(entry.stream);
  }
}

void EffectPlayer::on_upload_state(Upload& entry) {
  const pa_stream_state_t state = pa_stream_get_state(entry.stream);
  // Creating, unconnected and ready states are ignored; only an ended stream settles the upload.
  if (state != PA_STREAM_TERMINATED && state != PA_STREAM_FAILED) return;
  // A finished upload ends its stream; the sample stays in the server.
  const bool done = state == PA_STREAM_TERMINATED && entry.written == entry.pcm.size() * sizeof(float);
  // The reason is read before the stream is released.
  const std::string why = reason(context_, kNotUploaded);
  release(entry.stream, false);
  auto node = uploads_.extract(entry.sample);
  std::unique_ptr<Upload> owned = std::move(node.mapped());
  // The cache learns the outcome before the waiting requests are sent, so cache_.played in send
  // finds the sample stored.
  if (done)
    cache_.uploaded(owned->sample);
  else
    cache_.forget(owned->sample);
  for (Request& r : owned->waiting) {
    if (done)
      send(owned->sample, std::move(r));
    else
      end(r, base::fail(base::ErrorKind::io, why));
  }
}

void EffectPlayer::send(const std::string& sample, Request request) {
  // The Flight's heap address is both the callback's user data and its key in flights_.
  auto owned = std::make_unique<Flight>(Flight{this, std::move(request)});
  Flight* flight = owned.get();
  // Converts the effect's linear 0..1 volume to the server's volume scale; the tones' own gains
  // are already in the sample.
  const pa_volume_t volume = pa_sw_volume_from_linear(flight->request.effect.volume);
  flight->operation = pa_context_play_sample(
      context_, sample.c_str(), nullptr, volume,
      [](pa_context*, int ok, void* f) { static_cast<Flight*>(f)->owner->on_played(static_cast<Flight*>(f), ok != 0); },
      flight);
  // When the play cannot be sent, the Flight is freed on return and end releases the slot.
  if (!flight->operation) return end(flight->request, base::fail(base::ErrorKind::io, reason(context_, kNotPlayed)));
  // It plays from now: its place and its sample are held for its length.
  cache_.played(flight->request.slot, sample, SampleCache::Clock::now());
  flights_.emplace(flight, std::move(owned));
}

void EffectPlayer::on_played(Flight* flight, bool ok) {
  auto node = flights_.extract(flight);
  // A flight missing from flights_ has already been answered, so its callback does nothing more.
  if (node.empty()) return;
  std::unique_ptr<Flight> owned = std::move(node.mapped());
  pa_operation_unref(owned->operation);
  // A sound that plays keeps its place until its length has passed.
  if (ok) return owned->request.done({});
  // Someone emptied the server's cache (or the server is a new one): upload
  // the sound again, once.
  const std::string sample = effect_sample_name(owned->request.effect);
  // PA_ERR_NOENTITY means the server no longer has the sample.
  const bool gone = pa_context_errno(context_) == PA_ERR_NOENTITY;
  const std::string why = reason(context_, kNotPlayed);
  if (gone) cache_.forget(sample);
  // The slot goes back on every failure; a retry takes a fresh one in start.
  cache_.release(std::exchange(owned->request.slot, 0));
  // retried allows one new upload per request, so a server that keeps losing the sample cannot
  // cause a loop.
  if (gone && !owned->request.retried) {
    owned->request.retried = true;
    return start(std::move(owned->request));
  }
  owned->request.done(base::fail(base::ErrorKind::io, why));
}

void EffectPlayer::fail_all(const std::string& why) {
  // Requests from all three stages are gathered before any done runs, so a done that calls play
  // again finds no half-cleared state and starts a fresh connection.
  std::vector<Request> ended = std::exchange(connecting_, {});
  for (auto& [sample, entry] : uploads_) {
    release(entry->stream, true);
    for (Request& r : entry->waiting) ended.push_back(std::move(r));
  }
  uploads_.clear();
  for (auto& [raw, flight] : flights_) {
    // Cancelling keeps the play callback from running on a Flight that flights_.clear frees.
    pa_operation_cancel(flight->operation);
    pa_operation_unref(flight->operation);
    ended.push_back(std::move(flight->request));
  }
  flights_.clear();
  disconnect();
  // Called directly rather than through end, because disconnect has already cleared the cache and
  // every slot with it.
  for (Request& r : ended) r.done(base::fail(base::ErrorKind::io, why));
}

void EffectPlayer::disconnect() {
  if (context_) {
    // The state callback is cleared first so disconnecting cannot reenter on_context_state; the
    // cache is cleared because a new connection may reach a server without our samples.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  context_ = nullptr;
  ready_ = false;
  cache_.clear();
}

}  // namespace desktop
