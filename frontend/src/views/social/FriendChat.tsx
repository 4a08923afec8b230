// A friend's chat as the panel's chat room shows it: loaded when the tab
// opens and every 8 s while it is active. Messages and attachment names are
// text; a preview is drawn only when it is a base64 raster image.
import { useEffect, useRef, useState } from "preact/hooks";
import { safePreview, socialErrorText, type FriendChatMessage, type SocialFriend } from "../../cloud/social";
import { text } from "../../lines/shellTexts";
import { FRIEND_CHAT_LIMIT, FRIEND_CHAT_RELOAD_MS, FRIEND_MESSAGES_KEPT } from "../../state/chatFriends";
import { repeatLoop } from "../../state/loops";
import type { App } from "../../app/app";
import { useSelect } from "../useStore";
import * as T from "./socialTexts";

function useFriendChat(app: Pick<App, "store" | "clock" | "cloud">, friend: SocialFriend | null) {
  const [messages, setMessages] = useState<FriendChatMessage[]>([]);
  const [loading, setLoading] = useState(false);
  const [sending, setSending] = useState(false);
  const [record, setRecord] = useState<SocialFriend | null>(friend);
  const auth = useSelect(app.store, (s) => s.cloudAuth.authenticated);
  const online = useSelect(app.store, (s) => s.online);
  const access = app.cloud.configured && auth && online;
  const generation = useRef(0);
  const friendId = friend?.user_id ?? null;

  useEffect(() => {
    setMessages([]);
    setRecord(friend);
    if (!access || friendId === null) return;
    const gen = ++generation.current;
    const load = async (first: boolean) => {
      if (first) setLoading(true);
      const page = await app.cloud.social.fetchFriendChat(app.store.get().config, friendId, { limit: FRIEND_CHAT_LIMIT });
      app.cloud.refreshStatus();
      if (gen !== generation.current) return;
      if (first) setLoading(false);
      if (page) {
        setMessages(page.messages);
        setRecord(page.friend_user);
      }
    };
    void load(true);
    const loop = repeatLoop(app.store, app.clock, "friend-chat-refresh", FRIEND_CHAT_RELOAD_MS, () => load(false));
    return () => {
      loop.stop();
      generation.current += 1;
    };
  }, [friendId, access]);

  const send = async (text: string, attachments: Parameters<App["cloud"]["social"]["sendFriendChat"]>[3] = []) => {
    if (friendId === null || sending) return { ok: false as const, code: "invalid_friend_user_id" };
    setSending(true);
    try {
      const result = await app.cloud.social.sendFriendChat(app.store.get().config, friendId, text, attachments);
      if (result.ok) setMessages((list) => [...list, result.message].slice(-FRIEND_MESSAGES_KEPT));
      return result;
    } finally {
      setSending(false);
    }
  };

  return { messages, loading, sending, friend: record, send };
}

function FriendChatMessages(props: { messages: readonly FriendChatMessage[]; selfUserId: number | null; friendName: string; language: string }) {
  if (props.messages.length === 0) return <p class="tavizo-cloud-empty">{text(T.NO_MESSAGES, props.language)}</p>;
  return (
    <ol class="tavizo-messages tavizo-friend-messages" data-testid="friend-messages">
      {props.messages.map((m) => {
        const mine = m.sender_user_id === props.selfUserId;
        return (
          <li key={m.id} class={`tavizo-message ${mine ? "tavizo-message-user" : "tavizo-message-assistant"}`} data-role={mine ? "user" : "friend"}>
            {!mine && <span class="tavizo-message-meta">{props.friendName}</span>}
            {m.message_text !== "" && <span class="tavizo-message-text">{m.message_text}</span>}
            {m.attachments.map((a) => {
              const preview = a.kind === "image" ? safePreview(a.preview_image_data_url) : null;
              return (
                <span key={a.id} class="tavizo-friend-attachment">
                  {preview && <img src={preview} alt={a.name} width={96} />}
                  <span>{a.name}</span>
                </span>
              );
            })}
          </li>
        );
      })}
    </ol>
  );
}

/** The friend's chat inside the Social modal: messages and a text composer. */
export function FriendChatPane(props: { app: Pick<App, "store" | "clock" | "cloud">; friend: SocialFriend; onBack(): void; showNotice(text: string, ms?: number): void }) {
  const { app } = props;
  const chat = useFriendChat(app, props.friend);
  const language = useSelect(app.store, (s) => s.config.language);
  const self = useSelect(app.store, (s) => s.cloudAuth.user_id);
  const [draft, setDraft] = useState("");
  const t = (pair: T.TextPair, values?: Record<string, string | number>) => text(pair, language, values);
  const name = chat.friend?.user_name ?? props.friend.user_name;
  const submit = async (e: Event) => {
    e.preventDefault();
    if (draft.trim() === "") return;
    const result = await chat.send(draft);
    if (result.ok) setDraft("");
    else props.showNotice(socialErrorText(language, result.code), 2200);
  };
  return (
    <div class="tavizo-friend-chat" data-testid="friend-chat">
      <div class="tavizo-cloud-actions">
        <button type="button" data-testid="friend-chat-back" onClick={props.onBack}>
          {t(T.BACK)}
        </button>
        <strong>{name}</strong>
      </div>
      <div class="tavizo-cloud-list">
        <FriendChatMessages messages={chat.messages} selfUserId={self} friendName={name} language={language} />
      </div>
      <form class="tavizo-cloud-actions" onSubmit={(e) => void submit(e)}>
        <input
          type="text"
          data-testid="friend-chat-input"
          value={draft}
          maxLength={1200}
          placeholder={t(T.MESSAGE_TO, { name })}
          onInput={(e) => setDraft((e.currentTarget as HTMLInputElement).value)}
        />
        <button type="submit" data-testid="friend-chat-send" disabled={chat.sending}>
          {t(T.SEND)}
        </button>
      </form>
    </div>
  );
}
