// The chat room's friend side as view state of the panel: the open tabs, the
// selected one, the remembered friend with its messages, and the loads and
// sends through the cloud's port. Everything ends when the panel closes.
import { useEffect, useRef, useState } from "preact/hooks";
import type { ChatAttachmentInput } from "../../records";
import type { App } from "../../app/app";
import { repeatLoop } from "../../state/loops";
import {
  COMPANION_TAB,
  FRIEND_CHAT_LIMIT,
  FRIEND_CHAT_RELOAD_MS,
  SOCIAL_REFRESH_MS,
  appendFriendMessage,
  closeTab,
  friendIdOfTab,
  friendTabId,
  initialTabs,
  openFriendTab,
  type ChatTab,
  type FriendChatPort,
  type FriendLike,
  type FriendMessageLike,
} from "../../state/chatFriends";

export interface FriendChat {
  tabs: ChatTab[];
  selected: string;
  friend: FriendLike | null;
  friendId: number | null;
  messages: FriendMessageLike[];
  loading: boolean;
  sending: boolean;
  select(id: string): void;
  close(id: string): void;
  open(friend: FriendLike): void;
  send(text: string, attachments: ChatAttachmentInput[]): Promise<boolean>;
}

export function useFriendChat(port: FriendChatPort | null, app: Pick<App, "store" | "clock">, notice: (text: string) => void): FriendChat {
  const [tabs, setTabs] = useState<ChatTab[]>(initialTabs);
  const [selected, setSelected] = useState(COMPANION_TAB);
  const [friendId, setFriendId] = useState<number | null>(null);
  const [friend, setFriend] = useState<FriendLike | null>(null);
  const [byFriend, setByFriend] = useState<Record<number, FriendMessageLike[]>>({});
  const [loading, setLoading] = useState(false);
  const [sending, setSending] = useState(false);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);

  const load = async (id: number) => {
    if (!port || !port.available()) return;
    setLoading(true);
    try {
      const page = await port.loadChat(id, FRIEND_CHAT_LIMIT);
      if (!alive.current || !page) return;
      setByFriend((m) => ({ ...m, [id]: page.messages }));
      if (page.friend) setFriend(page.friend);
    } finally {
      if (alive.current) setLoading(false);
    }
  };

  // Remembering a friend loads its chat; a selected friend tab reloads it
  // every 8 s and refreshes the social lists every 15 s.
  useEffect(() => {
    if (friendId !== null) void load(friendId);
  }, [friendId, port]);
  useEffect(() => {
    const id = friendIdOfTab(selected);
    if (id === null || !port) return;
    const chat = repeatLoop(app.store, app.clock, "friend-chat-reload", FRIEND_CHAT_RELOAD_MS, () => void load(id));
    const social = repeatLoop(app.store, app.clock, "friend-social-refresh", SOCIAL_REFRESH_MS, () => port.refreshSocial());
    return () => {
      chat.stop();
      social.stop();
    };
  }, [selected, port]);

  // The selection falls back to the companion when the friend is gone from the friends.
  useEffect(() => {
    if (friendId === null || !port) return;
    const list = port.friends();
    if (list.length > 0 && !list.some((f) => f.user_id === friendId)) {
      setSelected(COMPANION_TAB);
      setFriendId(null);
    }
  });

  const remember = (id: number) => {
    if (id === friendId) return;
    setFriendId(id);
    const found = port?.friends().find((f) => f.user_id === id);
    if (found) setFriend(found);
  };

  return {
    tabs,
    selected,
    friend,
    friendId,
    messages: friendId !== null ? (byFriend[friendId] ?? []) : [],
    loading,
    sending,
    select(id) {
      setSelected(id);
      const fid = friendIdOfTab(id);
      if (fid !== null) remember(fid);
    },
    close(id) {
      setTabs((t) => closeTab(t, id));
      const fid = friendIdOfTab(id);
      if (fid !== null) setByFriend(({ [fid]: _gone, ...rest }) => rest);
      if (selected === id) {
        setSelected(COMPANION_TAB);
        setFriendId(null);
        setFriend(null);
      }
    },
    open(f) {
      setFriend(f);
      setFriendId(f.user_id);
      setTabs((t) => openFriendTab(t, f.user_id));
      setSelected(friendTabId(f.user_id));
    },
    async send(text, attachments) {
      if (!port || friendId === null || sending) return false;
      if (text.trim() === "" && attachments.length === 0) return false;
      setSending(true);
      try {
        const result = await port.send(friendId, text.trim(), attachments);
        if (!alive.current) return false;
        if (!result.ok || !result.message) {
          notice(port.errorText(result.ok ? null : result.code));
          return false;
        }
        const message = result.message;
        setByFriend((m) => ({ ...m, [friendId]: appendFriendMessage(m[friendId] ?? [], message) }));
        port.refreshSocial();
        return true;
      } finally {
        if (alive.current) setSending(false);
      }
    },
  };
}
