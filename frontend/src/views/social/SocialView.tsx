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
import { text } from "../../lines/shellTexts";
import { SOCIAL_REFRESH_MS } from "../../state/chatFriends";
import { repeatLoop } from "../../state/loops";
import type { PanelModalProps } from "../panel/modal";
import { useSelect } from "../useStore";
import { FriendAvatar } from "./FriendAvatar";
import { FriendChatPane } from "./FriendChat";
import { FriendProfileModal, profileData, type ProfileData, type ProfileEntry } from "./FriendProfileModal";
import * as T from "./socialTexts";
import "./social.css";

const PAGE_SIZE = 8;
const LIMITS = { online_limit: 120, friend_limit: 200, request_limit: 150, activity_limit: 180 };

type Tab = "online" | "requests" | "friends" | "activity";
const EMPTY: SocialOverview = { online_users: [], friends: [], incoming_requests: [], outgoing_requests: [], activities: [] };

interface SocialViewProps extends PanelModalProps {
  /** Opens (or activates) the friend's chat tab in the panel's chat room. */
  onOpenFriendChat?(friend: SocialFriend): void;
  /** The friend whose chat tab is selected, highlighted in the friends list. */
  selectedFriendId?: number | null;
  /** A removed friend's chat tab goes. */
  onFriendRemoved?(friendUserId: number): void;
}

const EMPTY_TEXTS: Record<Tab, T.TextPair> = {
  online: T.EMPTY_ONLINE,
  requests: T.EMPTY_REQUESTS,
  friends: T.EMPTY_FRIENDS,
  activity: T.EMPTY_ACTIVITY,
};

const matches = (q: string, ...texts: Array<string | null | undefined>) => q === "" || texts.some((t) => (t ?? "").toLowerCase().includes(q));

export function SocialView(props: SocialViewProps) {
  const { app, showNotice } = props;
  const cloud = app.cloud;
  const config = useSelect(app.store, (s) => s.config);
  const auth = useSelect(app.store, (s) => s.cloudAuth);
  const online = useSelect(app.store, (s) => s.online);
  const configured = useSelect(app.store, (s) => s.cloudConfigured);
  const t = (pair: T.TextPair, values?: Record<string, string | number>) => text(pair, config.language, values);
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
    const overview = await cloud.social.fetchSocialOverview(app.store.get().config, LIMITS);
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
      void cloud.social.pingPresence(app.store.get().config, { online: true });
      void load(gen);
    };
    const loop = repeatLoop(app.store, app.clock, "social-refresh", SOCIAL_REFRESH_MS, tick, true);
    return () => {
      loop.stop();
      generation.current += 1;
    };
  }, [access]);

  const refresh = async () => {
    if (!access) return showNotice(t(T.LOGIN_FIRST), 2200);
    const overview = await load();
    if (!overview) showNotice(t(T.REFRESH_FAILED), 2200);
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

  const cfg = () => app.store.get().config;
  const afterAction = async (result: { ok: boolean; code?: string }, success: string) => {
    showNotice(result.ok ? success : socialErrorText(config.language, (result as { code?: string }).code), 2200);
    await load();
  };

  const addFriend = async (userId: number) => {
    const r = await cloud.social.sendFriendRequest(cfg(), { user_id: userId });
    await afterAction(r, r.ok ? t(r.auto_accepted ? T.REQUEST_AUTO_ACCEPTED : T.REQUEST_SENT) : "");
  };
  const accept = async (requestId: number) =>
    afterAction(await cloud.social.acceptFriendRequest(cfg(), requestId), t(T.REQUEST_ACCEPTED));
  const reject = async (requestId: number) => afterAction(await cloud.social.rejectFriendRequest(cfg(), requestId), t(T.REQUEST_REJECTED));
  const remove = async (userId: number) => {
    if (!window.confirm(t(T.REMOVE_CONFIRM))) return;
    const r = await cloud.social.removeFriend(cfg(), userId);
    if (r.ok) {
      props.onFriendRemoved?.(userId);
      if (chatFriend?.user_id === userId) setChatFriend(null);
    }
    await afterAction(r, t(T.FRIEND_REMOVED));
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
    online: t(T.TAB_ONLINE),
    requests: t(T.TAB_REQUESTS),
    friends: t(T.TAB_FRIENDS),
    activity: t(T.TAB_ACTIVITY),
  };
  const current = filtered[tab] as Array<SocialUser | SocialRequest | SocialFriend | SocialActivity>;
  const paged = pageOf(current, pages[tab], PAGE_SIZE);
  const avatarOf = (u: ProfileEntry, seed: string | null) => (
    <FriendAvatar entry={u} seed={seed} title={t(T.VIEW_FRIEND_PROFILE)} onOpen={() => openProfile(u, seed)} />
  );
  const who = (u: ProfileEntry) => (
    <div class="tavizo-social-who">
      <strong>{u.user_name}</strong>
      <small>{`${u.companion_name} • Lv ${u.level}`}</small>
    </div>
  );

  const rows = () => {
    if (paged.rows.length === 0) {
      return <p class="tavizo-cloud-empty">{t(EMPTY_TEXTS[tab])}</p>;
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
              action = <button type="button" onClick={() => req && void accept(req.request_id)}>{t(T.ACCEPT)}</button>;
            } else if (u.relation_status === "pending_out") action = <span class="tavizo-badge">{t(T.PENDING)}</span>;
            else action = <button type="button" data-testid="social-add" onClick={() => void addFriend(u.user_id)}>{t(T.ADD)}</button>;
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
                <button type="button" data-testid="social-accept" onClick={() => void accept(r.request_id)}>{t(T.ACCEPT)}</button>
                <button type="button" onClick={() => void reject(r.request_id)}>{t(T.REJECT)}</button>
              </li>
            );
          }
          if (tab === "friends") {
            const f = row as SocialFriend;
            return (
              <li key={`f${f.user_id}`} class={props.selectedFriendId === f.user_id ? "tavizo-social-selected" : ""}>
                {avatarOf(f, f.companion_created_at ?? f.accepted_at ?? f.last_seen_at)}
                {who(f)}
                <button type="button" data-testid="social-open" onClick={() => openChat(f)}>{t(T.OPEN)}</button>
                <button type="button" onClick={() => void remove(f.user_id)}>{t(T.REMOVE)}</button>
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
      ? t(T.OUTGOING_ACTIVE, { count: lists.outgoing_requests.length })
      : t(tab === "activity" ? T.FOOT_ACTIVITY : T.FOOT_TABS);

  return (
    <div class="tavizo-cloud-view" data-testid="social-view">
      <section class="tavizo-social-card">
        <header class="tavizo-cloud-head">
          <div>
            <h3>Tavizo Social</h3>
            <p>{t(T.SOCIAL_SUBTITLE)}</p>
          </div>
          <div class="tavizo-cloud-actions">
            <input
              type="search"
              data-testid="social-search"
              value={search}
              placeholder={t(T.SEARCH_SOCIAL)}
              onInput={(e) => setSearchText((e.currentTarget as HTMLInputElement).value)}
            />
            <button type="button" disabled={loading} data-testid="social-refresh" onClick={() => void refresh()}>
              {loading ? t(T.REFRESHING) : "Refresh"}
            </button>
            <button type="button" data-testid="social-close" onClick={props.onClose}>
              {t(T.CLOSE)}
            </button>
          </div>
        </header>
        {access && chatFriend ? (
          <FriendChatPane app={app} friend={chatFriend} onBack={() => setChatFriend(null)} showNotice={showNotice} />
        ) : !access ? (
          <p class="tavizo-cloud-empty">{t(T.NEEDS_LOGIN)}</p>
        ) : (
          <>
            <nav class="tavizo-cloud-tabs">
              {(Object.keys(labels) as Tab[]).map((key) => (
                <button key={key} type="button" data-testid={`social-tab-${key}`} class={key === tab ? "tavizo-tab-active" : ""} onClick={() => setTab(key)}>
                  {`${labels[key]} (${filtered[key].length})`}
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
              {t(T.CHAT_MERGED_NOTE)}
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
