// The Social modal: online users, requests, friends and the activity feed,
// with search, pages of 8 and the friend-profile card. Peer content renders
// as text nodes only.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import {
  activityLine,
  localDateTime,
  pageOf,
  socialErrorText,
  type SocialActivity,
  type SocialFriend,
  type SocialOverview,
  type SocialRequest,
  type SocialUser,
} from "../../cloud/social";
import type { PanelModalProps } from "../panel/modal";
import { useSelect } from "../useStore";
import { FriendAvatar } from "./FriendAvatar";
import { FriendChatPane } from "./FriendChat";
import { FriendProfileModal, profileData, type ProfileData, type ProfileEntry } from "./FriendProfileModal";
import "./social.css";

export const SOCIAL_REFRESH_MS = 15_000;
const PAGE_SIZE = 8;
const LIMITS = { online_limit: 120, friend_limit: 200, request_limit: 150, activity_limit: 180 };

type Tab = "online" | "requests" | "friends" | "activity";
const EMPTY: SocialOverview = { online_users: [], friends: [], incoming_requests: [], outgoing_requests: [], activities: [] };

export interface SocialViewProps extends PanelModalProps {
  /** Opens (or activates) the friend's chat tab in the panel's chat room. */
  onOpenFriendChat?(friend: SocialFriend): void;
  /** The friend whose chat tab is selected, highlighted in the friends list. */
  selectedFriendId?: number | null;
  /** A removed friend's chat tab goes. */
  onFriendRemoved?(friendUserId: number): void;
}

const matches = (q: string, ...texts: Array<string | null | undefined>) => q === "" || texts.some((t) => (t ?? "").toLowerCase().includes(q));

export function SocialView(props: SocialViewProps) {
  const { shell, showNotice } = props;
  const cloud = shell.cloud;
  const config = useSelect(shell.store, (s) => s.config);
  const auth = useSelect(shell.store, (s) => s.cloudAuth);
  const online = useSelect(shell.store, (s) => s.online);
  const configured = useSelect(shell.store, (s) => s.cloudConfigured);
  const en = config.language === "en";
  const access = configured && auth.authenticated && online;

  const [lists, setLists] = useState<SocialOverview>(EMPTY);
  const [tab, setTab] = useState<Tab>("online");
  const [search, setSearch] = useState("");
  const [pages, setPages] = useState<Record<Tab, number>>({ online: 1, requests: 1, friends: 1, activity: 1 });
  const [loading, setLoading] = useState(false);
  const [profile, setProfile] = useState<ProfileData | null>(null);
  /** Without the panel's friend tabs the chat opens inside this view. */
  const [chatFriend, setChatFriend] = useState<SocialFriend | null>(null);
  const generation = useRef(0);

  const load = async (gen = generation.current) => {
    setLoading(true);
    const overview = await cloud.social.fetchSocialOverview(shell.store.get().config, LIMITS);
    cloud.refreshStatus();
    if (gen !== generation.current) return null;
    setLoading(false);
    if (overview) setLists(overview);
    return overview;
  };

  useEffect(() => {
    if (!access) return;
    const gen = ++generation.current;
    const tick = () => {
      void cloud.social.pingPresence(shell.store.get().config, { online: true });
      void load(gen);
    };
    tick();
    const timer = setInterval(tick, SOCIAL_REFRESH_MS);
    return () => {
      clearInterval(timer);
      generation.current += 1;
    };
  }, [access]);

  const refresh = async () => {
    if (!access) return showNotice(en ? "Please login to cloud first for social features." : "Login cloud dulu untuk fitur sosial.", 2200);
    const overview = await load();
    if (!overview) showNotice(en ? "Failed to refresh social data." : "Gagal refresh data sosial.", 2200);
  };

  const q = search.trim().toLowerCase();
  const filtered = useMemo(
    () => ({
      online: lists.online_users.filter((u) => matches(q, u.user_name, u.companion_name, u.username)),
      requests: lists.incoming_requests.filter((u) => matches(q, u.user_name, u.companion_name, u.username)),
      friends: lists.friends.filter((u) => matches(q, u.user_name, u.companion_name, u.username)),
      activity: lists.activities.filter((u) => matches(q, u.user_name, u.companion_name, u.username, u.activity_type)),
    }),
    [lists, q],
  );

  const cfg = () => shell.store.get().config;
  const afterAction = async (result: { ok: boolean; code?: string }, success: string) => {
    showNotice(result.ok ? success : socialErrorText(config.language, (result as { code?: string }).code), 2200);
    await load();
  };

  const addFriend = async (userId: number) => {
    const r = await cloud.social.sendFriendRequest(cfg(), { user_id: userId });
    const text = r.ok
      ? r.auto_accepted
        ? en
          ? "Incoming request auto-accepted. You are now friends."
          : "Permintaan masuk otomatis diterima. Kalian sekarang berteman."
        : en
          ? "Friend request sent."
          : "Permintaan pertemanan terkirim."
      : "";
    await afterAction(r, text);
  };
  const accept = async (requestId: number) =>
    afterAction(await cloud.social.acceptFriendRequest(cfg(), requestId), en ? "Request accepted. You are now friends." : "Permintaan diterima. Kalian resmi berteman.");
  const reject = async (requestId: number) => afterAction(await cloud.social.rejectFriendRequest(cfg(), requestId), en ? "Request rejected." : "Permintaan ditolak.");
  const remove = async (userId: number) => {
    if (!window.confirm(en ? "Remove this friend from your friend list?" : "Hapus teman ini dari friend list?")) return;
    const r = await cloud.social.removeFriend(cfg(), userId);
    if (r.ok) {
      props.onFriendRemoved?.(userId);
      if (chatFriend?.user_id === userId) setChatFriend(null);
    }
    await afterAction(r, en ? "Friend removed." : "Teman berhasil dihapus.");
  };
  const openChat = (friend: SocialFriend) => {
    if (!props.onOpenFriendChat) return setChatFriend(friend);
    props.onOpenFriendChat(friend);
    props.onClose();
  };
  const chatWithRow = (u: SocialUser) => {
    const known = lists.friends.find((f) => f.user_id === u.user_id);
    const { relation_status: _r, friendship_id, ...rest } = u;
    openChat(known ?? { ...rest, friendship_id: friendship_id ?? 0, accepted_at: null, last_message_at: null });
  };
  const openProfile = (entry: ProfileEntry, seed: string | null) => setProfile(profileData(entry, seed, config.language, Date.now()));

  const setSearchText = (text: string) => {
    setSearch(text);
    setPages({ online: 1, requests: 1, friends: 1, activity: 1 });
  };

  const labels: Record<Tab, string> = {
    online: "Online",
    requests: en ? "Requests" : "Request",
    friends: en ? "Friends" : "Friend",
    activity: en ? "Activity" : "Aktivitas",
  };
  const current = filtered[tab] as Array<SocialUser | SocialRequest | SocialFriend | SocialActivity>;
  const paged = pageOf(current, pages[tab], PAGE_SIZE);
  const avatarOf = (u: ProfileEntry, seed: string | null) => (
    <FriendAvatar entry={u} seed={seed} title={en ? "View friend profile" : "Lihat profil teman"} onOpen={() => openProfile(u, seed)} />
  );
  const who = (u: ProfileEntry) => (
    <div class="tavizo-social-who">
      <strong>{u.user_name}</strong>
      <small>{`${u.companion_name} • Lv ${u.level}`}</small>
    </div>
  );

  const rows = () => {
    if (paged.rows.length === 0) {
      const empty: Record<Tab, string> = {
        online: en ? "No matching online users yet." : "Belum ada user online yang cocok.",
        requests: en ? "No incoming requests." : "Belum ada request masuk.",
        friends: en ? "No friends yet. Add one from online users." : "Belum ada teman. Tambah dari daftar online.",
        activity: en ? "No recent social activity yet." : "Belum ada aktivitas sosial terbaru.",
      };
      return <p class="tavizo-cloud-empty">{empty[tab]}</p>;
    }
    return (
      <ul class="tavizo-social-list" data-testid={`social-${tab}`}>
        {paged.rows.map((row) => {
          if (tab === "online") {
            const u = row as SocialUser;
            const seed = u.companion_created_at ?? u.last_seen_at;
            let action;
            if (u.relation_status === "friends") action = <button type="button" onClick={() => chatWithRow(u)}>Chat</button>;
            else if (u.relation_status === "pending_in") {
              const req = lists.incoming_requests.find((r) => r.user_id === u.user_id);
              action = <button type="button" onClick={() => req && void accept(req.request_id)}>{en ? "Accept" : "Terima"}</button>;
            } else if (u.relation_status === "pending_out") action = <span class="tavizo-badge">{en ? "Pending" : "Menunggu"}</span>;
            else action = <button type="button" data-testid="social-add" onClick={() => void addFriend(u.user_id)}>{en ? "Add" : "Tambah"}</button>;
            return (
              <li key={`u${u.user_id}`}>
                {avatarOf(u, seed)}
                {who(u)}
                {action}
              </li>
            );
          }
          if (tab === "requests") {
            const r = row as SocialRequest;
            return (
              <li key={`r${r.request_id}`}>
                {avatarOf(r, r.companion_created_at ?? r.last_seen_at)}
                {who(r)}
                <button type="button" data-testid="social-accept" onClick={() => void accept(r.request_id)}>{en ? "Accept" : "Terima"}</button>
                <button type="button" onClick={() => void reject(r.request_id)}>{en ? "Reject" : "Tolak"}</button>
              </li>
            );
          }
          if (tab === "friends") {
            const f = row as SocialFriend;
            return (
              <li key={`f${f.user_id}`} class={props.selectedFriendId === f.user_id ? "tavizo-social-selected" : ""}>
                {avatarOf(f, f.companion_created_at ?? f.accepted_at ?? f.last_seen_at)}
                {who(f)}
                <button type="button" data-testid="social-open" onClick={() => openChat(f)}>{en ? "Open" : "Buka"}</button>
                <button type="button" onClick={() => void remove(f.user_id)}>{en ? "Remove" : "Hapus"}</button>
              </li>
            );
          }
          const a = row as SocialActivity;
          return (
            <li key={`a${a.id}`}>
              {avatarOf(a, a.companion_created_at ?? a.last_seen_at)}
              <div class="tavizo-social-who">
                <span>{activityLine(a, auth.user_id, config.language)}</span>
                <small>{localDateTime(a.created_at, config.language)}</small>
              </div>
            </li>
          );
        })}
      </ul>
    );
  };

  const footer =
    tab === "requests"
      ? `${en ? "Outgoing requests active" : "Request keluar aktif"}: ${lists.outgoing_requests.length}`
      : tab === "activity"
        ? en
          ? "User activity feed (without Tavizo conversations)."
          : "Feed aktivitas user (tanpa chat Tavizo)."
        : en
          ? "Use tabs to open/close social lists."
          : "Gunakan tab untuk buka/tutup daftar sosial.";

  return (
    <div class="tavizo-cloud-view" data-testid="social-view">
      <section class="tavizo-social-card">
        <header class="tavizo-cloud-head">
          <div>
            <h3>Tavizo Social</h3>
            <p>{en ? "Online Users, Friend List, Activity, and Chat" : "Teman Online, Friend List, Activity, dan Chat"}</p>
          </div>
          <div class="tavizo-cloud-actions">
            <input
              type="search"
              data-testid="social-search"
              value={search}
              placeholder={en ? "Search users/friends..." : "Cari user/teman..."}
              onInput={(e) => setSearchText((e.currentTarget as HTMLInputElement).value)}
            />
            <button type="button" disabled={loading} data-testid="social-refresh" onClick={() => void refresh()}>
              {loading ? (en ? "Refreshing..." : "Refresh...") : "Refresh"}
            </button>
            <button type="button" data-testid="social-close" onClick={props.onClose}>
              {en ? "Close" : "Tutup"}
            </button>
          </div>
        </header>
        {access && chatFriend ? (
          <FriendChatPane shell={shell} friend={chatFriend} onBack={() => setChatFriend(null)} showNotice={showNotice} />
        ) : !access ? (
          <p class="tavizo-cloud-empty">{en ? "Social feature requires cloud login + active internet connection." : "Fitur sosial butuh login cloud + koneksi internet aktif."}</p>
        ) : (
          <>
            <nav class="tavizo-cloud-tabs">
              {(Object.keys(labels) as Tab[]).map((t) => (
                <button key={t} type="button" data-testid={`social-tab-${t}`} class={t === tab ? "tavizo-tab-active" : ""} onClick={() => setTab(t)}>
                  {`${labels[t]} (${filtered[t].length})`}
                </button>
              ))}
            </nav>
            <div class="tavizo-cloud-list">{rows()}</div>
            <footer class="tavizo-cloud-foot">
              <span>{footer}</span>
              <span class="tavizo-pager">
                <button type="button" disabled={paged.page <= 1} onClick={() => setPages({ ...pages, [tab]: paged.page - 1 })}>
                  Prev
                </button>
                <span>{`${paged.page}/${paged.pages}`}</span>
                <button type="button" disabled={paged.page >= paged.pages} onClick={() => setPages({ ...pages, [tab]: paged.page + 1 })}>
                  Next
                </button>
              </span>
            </footer>
            <p class="tavizo-cloud-note">
              {en
                ? "Friend chat is now merged into the main chat room. Open a friend from the Friend tab and a chat tab will appear at the top of the main room (max 5 active friend tabs)."
                : "Chat teman sekarang menyatu di room chat utama. Buka teman dari tab Friend lalu tab chat akan muncul di atas room utama (maks 5 tab teman aktif)."}
            </p>
          </>
        )}
      </section>
      {profile && (
        <FriendProfileModal
          data={profile}
          language={config.language}
          isFriend={lists.friends.some((f) => f.user_id === profile.entry.user_id)}
          onOpenChat={() => {
            const f = lists.friends.find((x) => x.user_id === profile.entry.user_id);
            setProfile(null);
            if (f) openChat(f);
          }}
          onClose={() => setProfile(null)}
        />
      )}
    </div>
  );
}
