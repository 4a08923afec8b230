// A loopback stand-in for the cloud service: every endpoint the page calls,
// CORS preflights, sessions, recorded requests and scripted failures. State is
// in memory and lives as long as the server.
//
//   const cloud = await startFakeCloud({ apiKey: "abcd1234" });
//   cloud.baseUrl            -> "http://127.0.0.1:PORT/api"
//   cloud.requests           -> [{ method, path, query, headers, body }]
//   cloud.fail("POST", "/v1/state/sync", 500, 1)   -> the next matching request answers 500
//   cloud.experience = { feature_flags: {...}, patch_notes: [...] }
//   cloud.addUser({ username, password, ... }) -> a user other pages can meet

import { createServer } from "node:http";
import { randomBytes } from "node:crypto";

const json = (res, status, body, extra = {}) => {
  res.writeHead(status, { "content-type": "application/json", ...cors(), ...extra });
  res.end(JSON.stringify(body));
};
const cors = () => ({
  "access-control-allow-origin": "*",
  "access-control-allow-methods": "GET, POST, OPTIONS",
  "access-control-allow-headers": "content-type, x-api-key, x-user-id, x-user-session",
  "access-control-max-age": "600",
});
const ok = (data) => ({ ok: true, data });
const refuse = (error) => ({ ok: false, error });
const now = () => new Date().toISOString();
const USERNAME = /^[a-z0-9_.]{3,24}$/;

export async function startFakeCloud(options = {}) {
  const apiKey = options.apiKey ?? "fakekey1";
  const state = {
    nextId: 1,
    users: new Map(), // id -> user
    sessions: new Map(), // token -> user id
    pets: new Map(), // user id -> pet
    settings: new Map(), // user id -> settings
    progress: new Map(), // user id -> progress
    memories: [],
    summaries: [],
    usage: [],
    feedback: [],
    events: [],
    presence: new Map(), // user id -> { online, at }
    friendships: [], // { id, a, b, status: "pending" | "friends", created_at, accepted_at }
    chats: new Map(), // friendship id -> messages
    activity: [],
  };
  const requests = [];
  const failures = [];
  const fake = {
    baseUrl: "",
    apiKey,
    requests,
    state,
    experience: { feature_flags: { openai_enabled: true, tts_enabled: true }, patch_notes: [] },
    /** A leaderboard answer to use instead of the one computed from the users. */
    leaderboard: null,
    /** The next `times` requests matching method and path (text or RegExp) answer `status`. */
    fail(method, path, status, times = 1) {
      failures.push({ method, path, status, times });
    },
    /** Requests to a path (text prefix or RegExp), optionally of one method. */
    calls(path, method) {
      return requests.filter((r) => (!method || r.method === method) && (path instanceof RegExp ? path.test(r.path) : r.path === path));
    },
    clear() {
      requests.length = 0;
    },
    addUser(fields) {
      return createUser(fields);
    },
    sessionFor(userId) {
      return issueSession(userId);
    },
    befriend(a, b) {
      const f = { id: state.nextId++, a, b, status: "friends", created_at: now(), accepted_at: now() };
      state.friendships.push(f);
      state.chats.set(f.id, []);
      return f;
    },
    postChat(friendshipId, senderId, message_text, attachments = []) {
      const m = { id: state.nextId++, sender_user_id: senderId, message_text, attachments, created_at: now() };
      state.chats.get(friendshipId).push(m);
      return m;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };

  function createUser(fields) {
    const id = state.nextId++;
    const user = {
      id,
      public_user_id: `TVZ${String(id).padStart(5, "0")}`,
      username: fields.username ?? null,
      password: fields.password ?? null,
      email: fields.email ?? null,
      client_id: fields.client_id ?? null,
      name: fields.name ?? fields.username ?? "User",
      user_alias: fields.user_alias ?? null,
      preferred_language: fields.preferred_language ?? "id",
      created_at: now(),
    };
    state.users.set(id, user);
    if (fields.pet) state.pets.set(id, { id: state.nextId++, ...fields.pet });
    if (fields.progress) state.progress.set(id, { ...fields.progress });
    return user;
  }

  function issueSession(userId) {
    const token = randomBytes(24).toString("hex");
    state.sessions.set(token, userId);
    return { token, user_id: userId };
  }

  const authUser = (req) => {
    const id = Number(req.headers["x-user-id"]);
    const token = req.headers["x-user-session"];
    if (!token || state.sessions.get(token) !== id) return null;
    return state.users.get(id) ?? null;
  };

  const socialUser = (u, viewer) => {
    const pet = state.pets.get(u.id);
    const p = state.progress.get(u.id) ?? {};
    const f = viewer ? friendshipOf(viewer.id, u.id) : null;
    let relation = "none";
    if (f?.status === "friends") relation = "friends";
    else if (f?.status === "pending") relation = f.a === viewer.id ? "pending_out" : "pending_in";
    return {
      user_id: u.id,
      public_user_id: u.public_user_id,
      username: u.username,
      user_name: u.user_alias ?? u.name,
      companion_name: pet?.custom_pet_name ?? "Tavizo",
      companion_created_at: p.created_at ?? null,
      level: p.level ?? 1,
      level_xp: p.level_xp ?? 0,
      bond_points: p.bond_points ?? 20,
      active_days: p.active_days ?? 1,
      is_online: state.presence.get(u.id)?.online === true,
      last_seen_at: state.presence.get(u.id)?.at ?? null,
      relation_status: relation,
      friendship_id: f?.status === "friends" ? f.id : null,
    };
  };

  const friendshipOf = (x, y) => state.friendships.find((f) => (f.a === x && f.b === y) || (f.a === y && f.b === x)) ?? null;
  const limitOf = (query, hi) => Math.max(1, Math.min(hi, Number(query.get("limit") ?? hi) || hi));

  async function handle(req, res, url, body) {
    const path = url.pathname.replace(/^\/api/, "");
    const q = url.searchParams;
    const m = req.method;
    const me = authUser(req);
    const needMe = () => {
      if (!me) {
        json(res, 401, refuse("session_invalid"));
        return false;
      }
      return true;
    };
    const sessionAnswer = (user) => ({ id: user.id, session: issueSession(user.id), username: user.username, email: user.email });

    if (m === "POST" && path === "/v1/users/upsert") {
      const email = String(body.email ?? "").toLowerCase();
      if (!email || !body.client_id) return json(res, 400, refuse("invalid_identity"));
      let user = [...state.users.values()].find((u) => u.email === email && u.password === null);
      // A password-less identity belongs to the device that made it.
      if (user && user.client_id !== body.client_id) return json(res, 409, refuse("identity_bound_to_other_client"));
      if (!user) user = createUser({ email, client_id: body.client_id, name: body.name, user_alias: body.user_alias, preferred_language: body.preferred_language });
      return json(res, 200, ok(sessionAnswer(user)));
    }
    if (m === "GET" && path === "/v1/auth/username-available") {
      const name = String(q.get("username") ?? "").trim().toLowerCase();
      const taken = [...state.users.values()].some((u) => u.username === name);
      return json(res, 200, ok({ available: USERNAME.test(name) && !taken, username: name }));
    }
    if (m === "POST" && path === "/v1/auth/register") {
      const username = String(body.username ?? "").trim().toLowerCase();
      if (!USERNAME.test(username) || String(body.password ?? "").length < 8) return json(res, 400, refuse("validation_error"));
      if ([...state.users.values()].some((u) => u.username === username)) return json(res, 409, refuse("username_taken"));
      const user = createUser({
        username,
        password: body.password,
        email: `${username}@accounts.tavizo.invalid`,
        client_id: body.client_id,
        name: body.name,
        user_alias: body.user_alias,
        preferred_language: body.preferred_language,
      });
      return json(res, 200, ok(sessionAnswer(user)));
    }
    if (m === "POST" && path === "/v1/auth/login") {
      const username = String(body.username ?? "").trim().toLowerCase();
      const user = [...state.users.values()].find((u) => u.username === username && u.password === body.password);
      if (!user) return json(res, 401, refuse("invalid_credentials"));
      return json(res, 200, ok({ ...sessionAnswer(user), preferred_language: user.preferred_language, user_alias: user.user_alias, name: user.name }));
    }
    if (m === "GET" && path === "/v1/leaderboard") {
      const limit = Math.max(3, Math.min(100, Number(q.get("limit")) || 20));
      if (fake.leaderboard) return json(res, 200, ok(fake.leaderboard.slice(0, limit)));
      const rows = [...state.users.values()]
        .map((u) => ({ u, p: state.progress.get(u.id) ?? {} }))
        .sort((x, y) => (y.p.level ?? 1) - (x.p.level ?? 1) || (y.p.level_xp ?? 0) - (x.p.level_xp ?? 0))
        .slice(0, limit)
        .map(({ u, p }, i) => ({ ...socialUser(u, null), rank: i + 1, avatar_theme: "neon", avatar_seed: p.created_at ?? null, tier: Math.floor((p.level ?? 1) / 5) }));
      return json(res, 200, ok(rows));
    }
    if (m === "GET" && path === "/v1/experience") return json(res, 200, ok(fake.experience));
    if (m === "POST" && path === "/v1/feedback") {
      state.feedback.push(body);
      return json(res, 200, ok({ id: state.nextId++ }));
    }
    if (m === "POST" && path === "/v1/analytics/events") {
      state.events.push(body);
      return json(res, 200, ok({}));
    }

    // Everything below needs a session.
    if (!needMe()) return;
    if (m === "POST" && path === "/v1/auth/logout") {
      state.sessions.delete(req.headers["x-user-session"]);
      return json(res, 200, ok({}));
    }
    if (m === "POST" && path === "/v1/auth/reset-account") {
      for (const map of [state.pets, state.settings, state.progress]) map.delete(me.id);
      for (const [token, id] of state.sessions) if (id === me.id) state.sessions.delete(token);
      return json(res, 200, ok({}));
    }
    let match = path.match(/^\/v1\/state\/(\d+)$/);
    if (m === "GET" && match) {
      if (Number(match[1]) !== me.id) return json(res, 403, refuse("forbidden"));
      const pet = state.pets.get(me.id);
      const data = {
        user: { preferred_language: me.preferred_language, user_alias: me.user_alias, name: me.name },
        pet: pet ?? undefined,
        settings: state.settings.get(me.id),
        progress: state.progress.get(me.id),
      };
      return json(res, 200, ok(data));
    }
    if (m === "POST" && path === "/v1/state/sync") {
      me.preferred_language = body.config?.language ?? me.preferred_language;
      if (body.config?.user_name) me.user_alias = body.config.user_name;
      const pet = { id: state.pets.get(me.id)?.id ?? state.nextId++, ...body.companion };
      state.pets.set(me.id, pet);
      state.settings.set(me.id, { ...body.settings });
      const p = body.profile ?? {};
      state.progress.set(me.id, {
        total_conversations: p.conversation_count,
        active_days: p.active_days,
        level: p.level,
        level_xp: p.level_xp,
        bond_points: p.bond_points,
        mood: p.mood,
        hunger: p.hunger,
        energy: p.energy,
        last_seen_at: p.last_seen_at,
        created_at: p.created_at,
      });
      return json(res, 200, ok({ pet_id: pet.id }));
    }
    if (m === "POST" && path === "/v1/pets/upsert") {
      const pet = { id: state.pets.get(me.id)?.id ?? state.nextId++, ...body };
      state.pets.set(me.id, pet);
      return json(res, 200, ok({ id: pet.id }));
    }
    if (m === "POST" && path === "/v1/settings/upsert") {
      state.settings.set(me.id, { ...body });
      return json(res, 200, ok({}));
    }
    if (m === "POST" && path === "/v1/pet-progress/upsert") {
      state.progress.set(me.id, { ...state.progress.get(me.id), ...body });
      return json(res, 200, ok({}));
    }
    if (m === "POST" && path === "/v1/memories") {
      state.memories.push(body);
      return json(res, 200, ok({ id: state.nextId++ }));
    }
    if (m === "POST" && path === "/v1/conversation-summaries") {
      state.summaries.push(body);
      return json(res, 200, ok({ id: state.nextId++ }));
    }
    if (m === "POST" && path === "/v1/ai-usage/track") {
      state.usage.push(body);
      return json(res, 200, ok({}));
    }
    if (m === "POST" && path === "/v1/social/presence/ping") {
      state.presence.set(me.id, { online: body.online !== false, at: now() });
      return json(res, 200, ok({}));
    }
    if (m === "GET" && path === "/v1/social/online-users") {
      const term = (q.get("q") ?? "").toLowerCase();
      const rows = [...state.users.values()]
        .filter((u) => u.id !== me.id && state.presence.get(u.id)?.online)
        .map((u) => socialUser(u, me))
        .filter((u) => !term || `${u.user_name} ${u.username ?? ""}`.toLowerCase().includes(term));
      return json(res, 200, ok(rows.slice(0, limitOf(q, 300))));
    }
    if (m === "GET" && path === "/v1/social/friends") {
      const rows = state.friendships
        .filter((f) => f.status === "friends" && (f.a === me.id || f.b === me.id))
        .map((f) => ({ ...socialUser(state.users.get(f.a === me.id ? f.b : f.a), me), accepted_at: f.accepted_at, last_message_at: null }));
      return json(res, 200, ok(rows.slice(0, limitOf(q, 500))));
    }
    if (m === "GET" && path === "/v1/social/requests") {
      const pending = state.friendships.filter((f) => f.status === "pending");
      const row = (f, other) => ({ ...socialUser(state.users.get(other), me), request_id: f.id, requested_at: f.created_at });
      return json(
        res,
        200,
        ok({
          incoming: pending.filter((f) => f.b === me.id).map((f) => row(f, f.a)),
          outgoing: pending.filter((f) => f.a === me.id).map((f) => row(f, f.b)),
        }),
      );
    }
    if (m === "GET" && path === "/v1/social/activity") {
      const rows = state.activity
        .slice()
        .reverse()
        .map((a) => ({ ...socialUser(state.users.get(a.user_id), me), id: a.id, activity_type: a.activity_type, metadata: a.metadata, created_at: a.created_at }));
      return json(res, 200, ok(rows.slice(0, limitOf(q, 250))));
    }
    if (m === "POST" && path === "/v1/social/activity") {
      state.activity.push({ id: state.nextId++, user_id: me.id, activity_type: body.activity_type, metadata: body.metadata ?? {}, created_at: now() });
      return json(res, 200, ok({}));
    }
    if (m === "POST" && path === "/v1/social/request") {
      const target = state.users.get(Number(body.target_user_id));
      if (!target) return json(res, 404, refuse("not_found"));
      if (target.id === me.id) return json(res, 400, refuse("self"));
      const f = friendshipOf(me.id, target.id);
      if (f?.status === "friends" || (f && f.a === me.id)) return json(res, 409, refuse("conflict"));
      if (f) {
        f.status = "friends";
        f.accepted_at = now();
        state.chats.set(f.id, []);
        return json(res, 200, ok({ relation_status: "friends", auto_accepted: true }));
      }
      state.friendships.push({ id: state.nextId++, a: me.id, b: target.id, status: "pending", created_at: now(), accepted_at: null });
      return json(res, 200, ok({ relation_status: "pending_out", auto_accepted: false }));
    }
    match = path.match(/^\/v1\/social\/request\/(\d+)\/(accept|reject)$/);
    if (m === "POST" && match) {
      const f = state.friendships.find((x) => x.id === Number(match[1]) && x.status === "pending");
      if (!f) return json(res, 404, refuse("not_found"));
      if (f.b !== me.id) return json(res, 403, refuse("forbidden"));
      if (match[2] === "accept") {
        f.status = "friends";
        f.accepted_at = now();
        state.chats.set(f.id, []);
      } else state.friendships.splice(state.friendships.indexOf(f), 1);
      return json(res, 200, ok({}));
    }
    match = path.match(/^\/v1\/social\/friend\/(\d+)\/remove$/);
    if (m === "POST" && match) {
      const f = friendshipOf(me.id, Number(match[1]));
      if (!f || f.status !== "friends") return json(res, 404, refuse("not_found"));
      state.friendships.splice(state.friendships.indexOf(f), 1);
      return json(res, 200, ok({}));
    }
    match = path.match(/^\/v1\/social\/chat\/(\d+)(\/send)?$/);
    if (match) {
      const friend = state.users.get(Number(match[1]));
      const f = friend ? friendshipOf(me.id, friend.id) : null;
      if (!friend) return json(res, 404, refuse("not_found"));
      if (!f || f.status !== "friends") return json(res, 403, refuse("not_friends"));
      const messages = state.chats.get(f.id);
      if (m === "POST" && match[2]) {
        const text = String(body.message ?? "").trim();
        const attachments = Array.isArray(body.attachments) ? body.attachments.slice(0, 4) : [];
        if (text === "" && attachments.length === 0) return json(res, 400, refuse("empty_message"));
        const msg = fake.postChat(f.id, me.id, text, attachments);
        return json(res, 200, ok(msg));
      }
      if (m === "GET" && !match[2]) {
        const limit = limitOf(q, 120);
        return json(res, 200, ok({ friend_user: socialUser(friend, me), friendship_id: f.id, messages: messages.slice(-limit), next_cursor: null }));
      }
    }
    return json(res, 404, refuse("unknown_endpoint"));
  }

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors());
      res.end();
      return;
    }
    let raw = "";
    req.on("data", (chunk) => (raw += chunk));
    req.on("end", () => {
      let body = {};
      try {
        body = raw ? JSON.parse(raw) : {};
      } catch {
        return json(res, 400, refuse("invalid_json"));
      }
      const path = url.pathname.replace(/^\/api/, "");
      requests.push({ method: req.method, path, query: Object.fromEntries(url.searchParams), headers: { ...req.headers }, body, at: Date.now() });
      if (req.headers["x-api-key"] !== apiKey) return json(res, 401, refuse("invalid_api_key"));
      const scripted = failures.find((f) => f.times > 0 && f.method === req.method && (f.path instanceof RegExp ? f.path.test(path) : f.path === path));
      if (scripted) {
        scripted.times -= 1;
        return json(res, scripted.status, refuse("scripted_failure"));
      }
      Promise.resolve(handle(req, res, url, body)).catch((error) => json(res, 500, refuse(String(error))));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  fake.port = server.address().port;
  fake.baseUrl = `http://127.0.0.1:${fake.port}/api`;
  return fake;
}
