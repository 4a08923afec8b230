// The chat room: the tab bar, the message list of the selected tab and the
// composer. Every text from outside is drawn as text nodes; links are http(s)
// only and open in the user's browser; previews are raster data images or
// image addresses.
import { useEffect, useRef, useState } from "preact/hooks";
import { companionName } from "../../lines/language";
import { text } from "../../lines/shellTexts";
import type { AppConfig, ChatAttachmentInput } from "../../records";
import { FILE_LIMIT, IMAGE_LIMIT, MAX_ATTACHMENTS, TOTAL_LIMIT, VIDEO_LIMIT, formatByteSize, type FileLike } from "../../state/attachments";
import { emotionLabel, normalizeAvatarEmotion } from "../../state/emotion";
import { COMPANION_TAB, friendAvatarMood, friendCompanionName, friendCopyText, friendIdOfTab, friendSeedTime, friendTabName, type FriendLike, type FriendMessageLike } from "../../state/chatFriends";
import { CompanionAvatar } from "../../presentation/CompanionAvatar";
import { computeEvolution } from "../../presentation/evolution";
import type { FriendChat } from "./useFriendChat";
import type { ListedMessage } from "../../state/shellState";
import { imagePreviews, messageLines, messageTime, type TextPart } from "./chatText";
import { ClipIcon, CopyIcon, MicIcon, PlaneIcon } from "./icons";
import * as T from "./panelTexts";

const PICKER_ACCEPT =
  "image/*,video/*,.txt,.md,.markdown,.json,.csv,.tsv,.xml,.html,.htm,.pdf,.doc,.docx,.xls,.xlsx,.ppt,.pptx,.log";

export interface ChatRoomProps {
  config: AppConfig;
  messages: readonly ListedMessage[];
  input: string;
  /** Why the composer kept its text (shown under it), or null. */
  inputNotice?: string | null;
  attachments: readonly ChatAttachmentInput[];
  attachmentsBusy: boolean;
  thinking: boolean;
  online: boolean;
  listening: boolean;
  alwaysListeningMic: boolean;
  sttAvailable: boolean;
  dragOver: boolean;
  onInputChange(text: string): void;
  onSubmit(): void;
  onPickAttachments(files: FileLike[]): void;
  onRemoveAttachment(id: string): void;
  onVoicePressStart(): void;
  onVoicePressEnd(): void;
  showNotice(text: string, durationMs?: number): void;
  friends: FriendChat;
  /** The friends list of the cloud (tab names); empty without the cloud. */
  friendList: readonly FriendLike[];
  selfUserId: number | null;
  onFriendProfile(friend: FriendLike): void;
}

function TextLine({ parts }: { parts: TextPart[] }) {
  return (
    <>
      {parts.map((p, i) =>
        p.kind === "link" ? (
          <a key={i} href={p.href} target="_blank" rel="noopener noreferrer" class="tavizo-link">
            {p.text}
          </a>
        ) : (
          <span key={i}>{p.text}</span>
        ),
      )}
    </>
  );
}

function MessageText({ content }: { content: string }) {
  const lines = messageLines(content);
  return (
    <div class="tavizo-message-text">
      {lines.map((parts, i) => (
        <>
          {i > 0 && <br />}
          <TextLine parts={parts} />
        </>
      ))}
    </div>
  );
}

/** Copies a text: the Clipboard API, else a hidden text area and the copy command. */
async function copyText(value: string): Promise<boolean> {
  const trimmed = value.trim();
  if (trimmed === "") return false;
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(trimmed);
      return true;
    }
  } catch {
    /* the fallback below */
  }
  try {
    const area = document.createElement("textarea");
    area.value = trimmed;
    area.readOnly = true;
    area.style.position = "fixed";
    area.style.left = "-9999px";
    area.style.top = "0";
    document.body.appendChild(area);
    area.select();
    const ok = document.execCommand("copy");
    area.remove();
    return ok;
  } catch {
    return false;
  }
}

/** Where a staged attachment opens: its preview image, else its excerpt as plain text. */
function attachmentOpenHref(a: Pick<ChatAttachmentInput, "preview_image_data_url" | "text_excerpt">): string | null {
  const preview = a.preview_image_data_url ?? "";
  if (/^data:image\/(?:png|jpeg|gif|webp);base64,/i.test(preview)) return preview;
  const excerpt = a.text_excerpt ?? "";
  if (excerpt !== "") return `data:text/plain;charset=utf-8,${encodeURIComponent(excerpt)}`;
  return null;
}

export function ChatRoom(props: ChatRoomProps) {
  const { config } = props;
  const lang = config.language;
  const t = (pair: T.TextPairLike, values?: Record<string, string | number>) => text(pair, lang, values);
  const companion = companionName(config);
  const endRef = useRef<HTMLDivElement>(null);
  const pickerRef = useRef<HTMLInputElement>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const frame = requestAnimationFrame(() => endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" }));
    return () => cancelAnimationFrame(frame);
  }, [props.messages.length, props.thinking, props.friends.messages.length, props.friends.selected]);
  useEffect(() => () => {
    if (copyTimer.current !== null) clearTimeout(copyTimer.current);
  }, []);

  const onFriend = props.friends.selected !== COMPANION_TAB;
  const friendName = (() => {
    const n = typeof props.friends.friend?.user_name === "string" ? props.friends.friend.user_name.trim() : "";
    return n !== "" ? n : t(T.FRIEND_FALLBACK);
  })();
  const talkEnabled = !onFriend && props.online && props.sttAvailable && !config.muted && !props.thinking && !props.alwaysListeningMic;
  const attachDisabled = !props.online || props.thinking || props.attachmentsBusy || props.attachments.length >= MAX_ATTACHMENTS;
  const sendDisabled =
    !props.online || props.thinking || props.attachmentsBusy || (props.input.trim() === "" && props.attachments.length === 0);
  const placeholder = onFriend
    ? t(T.PLACEHOLDER_FRIEND, { friend: friendName })
    : !props.online
    ? t(T.PLACEHOLDER_OFFLINE, { companion })
    : talkEnabled
      ? t(T.PLACEHOLDER_TALK)
      : props.alwaysListeningMic
        ? t(T.PLACEHOLDER_AUTO_MIC)
        : t(T.PLACEHOLDER_DEFAULT, { companion });

  const copy = async (m: ListedMessage) => {
    const key = `${m.id}-${m.created_at}`;
    if (await copyText(m.content)) {
      setCopied(key);
      if (copyTimer.current !== null) clearTimeout(copyTimer.current);
      copyTimer.current = setTimeout(() => setCopied((c) => (c === key ? null : c)), 1400);
    } else props.showNotice(t(T.COPY_FAILED), 1800);
  };

  const sendToFriend = async () => {
    const staged = [...props.attachments];
    if (await props.friends.send(props.input, staged)) {
      props.onInputChange("");
      for (const a of staged) props.onRemoveAttachment(a.id);
    }
  };

  const kindLabel = (kind: string) => t(kind === "image" ? T.KIND_IMAGE : kind === "video" ? T.KIND_VIDEO : T.KIND_FILE);

  return (
    <>
      <div class="tavizo-tabs" role="tablist" data-testid="chat-tabs">
        {props.friends.tabs.map((tab) => {
          const selected = tab.id === props.friends.selected;
          const cls = `tavizo-tab${selected ? " tavizo-tab-selected" : ""}`;
          if (tab.type === "tavizo")
            return (
              <button key={tab.id} type="button" role="tab" aria-selected={selected} class={cls} data-testid="tab-tavizo" onClick={() => props.friends.select(tab.id)}>
                🤖 {companion}
              </button>
            );
          const id = tab.friend_user_id;
          const known = props.friendList.find((f) => f.user_id === id) ?? (props.friends.friendId === id ? props.friends.friend : null);
          const record: FriendLike = known ?? { user_id: id };
          const name = friendTabName(known, id);
          return (
            <div key={tab.id} role="tab" aria-selected={selected} class={cls} data-testid={`tab-${tab.id}`}>
              <button type="button" class="tavizo-tab-avatar" title={t(T.FRIEND_PROFILE)} onClick={() => props.onFriendProfile(record)}>
                <FriendAvatar friend={record} />
              </button>
              <button type="button" class="tavizo-tab-name" title={`${name} • ${friendCompanionName(known)}`} onClick={() => props.friends.select(tab.id)}>
                {name}
              </button>
              <button type="button" class="tavizo-tab-close" title={t(T.CLOSE_FRIEND_TAB)} aria-label={t(T.CLOSE_FRIEND_TAB)} onClick={() => props.friends.close(tab.id)}>
                ×
              </button>
            </div>
          );
        })}
      </div>

      <div class="tavizo-chat-list" data-testid="messages-scroll">
        {onFriend ? (
          <FriendMessages {...props} />
        ) : (
          <>
        {props.messages.length === 0 && (
          <div class="tavizo-chat-empty" data-testid="chat-empty">
            {t(T.EMPTY_CHAT, { companion })}
          </div>
        )}
        <ol class="tavizo-messages" data-testid="messages">
          {props.messages.map((m) => {
            const key = `${m.id}-${m.created_at}`;
            const previews = imagePreviews(m.content);
            const who = m.role === "user" ? t(T.YOU) : companion;
            return (
              <li key={m.key} class={`tavizo-message tavizo-message-${m.role === "user" ? "user" : "assistant"}`} data-role={m.role}>
                <button
                  type="button"
                  class="tavizo-copy"
                  title={t(T.COPY_MESSAGE)}
                  aria-label={t(T.COPY_MESSAGE)}
                  data-testid="copy-message"
                  onClick={() => void copy(m)}
                >
                  {copied === key ? "✓" : <CopyIcon />}
                </button>
                <MessageText content={m.content} />
                {previews.length > 0 && (
                  <div class="tavizo-previews">
                    {previews.map((src) => (
                      <a key={src} href={src} target="_blank" rel="noopener noreferrer" class="tavizo-preview">
                        <img src={src} alt={T.SEARCH_RESULT_ALT} loading="lazy" />
                      </a>
                    ))}
                  </div>
                )}
                <span class="tavizo-message-meta">
                  {`${who} • ${emotionLabel(m.emotion, lang)} • ${messageTime(m.created_at)}`.toUpperCase()}
                </span>
              </li>
            );
          })}
        </ol>
        {props.thinking && (
          <div class="tavizo-thinking" data-testid="thinking">
            {t(T.THINKING, { companion })}
          </div>
        )}
          </>
        )}
        <div ref={endRef} />
      </div>

      <form
        class={`tavizo-composer${props.dragOver ? " tavizo-composer-drag" : ""}`}
        data-testid="composer"
        onSubmit={(e) => {
          e.preventDefault();
          if (sendDisabled) return;
          if (onFriend) void sendToFriend();
          else props.onSubmit();
        }}
      >
        <input
          ref={pickerRef}
          type="file"
          multiple
          accept={PICKER_ACCEPT}
          hidden
          data-testid="file-picker"
          onChange={(e) => {
            const input = e.currentTarget;
            const files = Array.from(input.files ?? []);
            input.value = "";
            if (files.length > 0) props.onPickAttachments(files);
          }}
        />
        {props.attachments.length > 0 && (
          <div class="tavizo-chips" data-testid="chips">
            {props.attachments.map((a) => {
              const href = attachmentOpenHref(a);
              return (
                <div key={a.id} class="tavizo-chip" data-testid="chip" data-kind={a.kind}>
                  <span class="tavizo-chip-kind">{kindLabel(a.kind)}</span>
                  <span class="tavizo-chip-name">{a.name}</span>
                  <span class="tavizo-chip-size">{formatByteSize(a.size_bytes)}</span>
                  {href && (
                    <a href={href} target="_blank" rel="noopener noreferrer" title={t(T.OPEN_ATTACHMENT)} class="tavizo-chip-open">
                      {t(T.OPEN)}
                    </a>
                  )}
                  <button
                    type="button"
                    class="tavizo-chip-remove"
                    aria-label={t(T.REMOVE_ATTACHMENT)}
                    disabled={props.thinking}
                    data-testid="chip-remove"
                    onClick={() => props.onRemoveAttachment(a.id)}
                  >
                    ×
                  </button>
                </div>
              );
            })}
          </div>
        )}
        {props.inputNotice && (
          <div class="tavizo-composer-notice" role="alert" data-testid="composer-notice">
            {props.inputNotice}
          </div>
        )}
        <div class="tavizo-limits" data-testid="limits">
          {t(T.LIMITS_LINE, {
            max: MAX_ATTACHMENTS,
            image: formatByteSize(IMAGE_LIMIT),
            video: formatByteSize(VIDEO_LIMIT),
            file: formatByteSize(FILE_LIMIT),
            total: formatByteSize(TOTAL_LIMIT),
          })}
        </div>
        <div class="tavizo-composer-row">
          <button
            type="button"
            class={`tavizo-square tavizo-talk${props.listening ? " tavizo-talk-live" : ""}`}
            title={t(T.HOLD_TO_TALK)}
            aria-label={t(T.HOLD_TO_TALK)}
            disabled={!talkEnabled}
            data-testid="hold-to-talk"
            onPointerDown={(e) => {
              e.currentTarget.setPointerCapture?.(e.pointerId);
              props.onVoicePressStart();
            }}
            onPointerUp={(e) => {
              e.currentTarget.releasePointerCapture?.(e.pointerId);
              props.onVoicePressEnd();
            }}
            onPointerCancel={(e) => {
              e.currentTarget.releasePointerCapture?.(e.pointerId);
              props.onVoicePressEnd();
            }}
            onPointerLeave={() => {
              if (props.listening) props.onVoicePressEnd();
            }}
          >
            <MicIcon />
          </button>
          <input
            class="tavizo-composer-input"
            autocomplete="off"
            value={props.input}
            placeholder={placeholder}
            data-testid="composer-input"
            onInput={(e) => props.onInputChange((e.target as HTMLInputElement).value)}
          />
          <button
            type="button"
            class={`tavizo-square tavizo-attach${props.attachmentsBusy ? " tavizo-pulse" : ""}`}
            title={t(props.attachmentsBusy ? T.ATTACH_BUSY_TITLE : T.ATTACH_TITLE)}
            aria-label={t(props.attachmentsBusy ? T.ATTACH_BUSY_LABEL : T.ATTACH_LABEL)}
            disabled={attachDisabled}
            data-testid="attach"
            onClick={() => pickerRef.current?.click()}
          >
            <ClipIcon />
          </button>
          <button type="submit" class="tavizo-square tavizo-send" title={t(T.SEND)} aria-label={t(T.SEND)} disabled={sendDisabled} data-testid="send">
            <PlaneIcon />
          </button>
        </div>
      </form>
    </>
  );
}

function FriendAvatar({ friend }: { friend: FriendLike }) {
  const look = computeEvolution({
    level: Math.max(1, typeof friend.level === "number" && Number.isFinite(friend.level) ? friend.level : 1),
    createdAt: friendSeedTime(friend),
    userName: friend.user_name ?? "",
    companionName: friendCompanionName(friend),
  });
  const mood = friendAvatarMood({ ...friend, bond_points: friend.bond_points ?? 30 }, 1);
  return <CompanionAvatar emotion={normalizeAvatarEmotion(mood)} size={24} evolution={look.visual} />;
}

function FriendMessages(props: ChatRoomProps) {
  const lang = props.config.language;
  const t = (pair: T.TextPairLike, values?: Record<string, string | number>) => text(pair, lang, values);
  const f = props.friends;
  if (friendIdOfTab(f.selected) === null || !f.friend) return <div class="tavizo-chat-empty" data-testid="friend-empty">{t(T.NO_FRIEND)}</div>;
  if (f.messages.length === 0)
    return (
      <div class="tavizo-chat-empty" data-testid="friend-empty">
        {t(f.loading ? T.FRIEND_LOADING : T.FRIEND_EMPTY)}
      </div>
    );
  const friendName = friendTabName(f.friend, f.friend.user_id);
  return (
    <ol class="tavizo-messages" data-testid="friend-messages">
      {f.messages.map((m: FriendMessageLike) => {
        const own = props.selfUserId !== null && m.sender_user_id === props.selfUserId;
        return (
          <li key={`${m.id}-${m.created_at}`} class={`tavizo-message tavizo-message-${own ? "user" : "assistant"}`}>
            <button
              type="button"
              class="tavizo-copy"
              title={t(T.COPY_MESSAGE)}
              aria-label={t(T.COPY_MESSAGE)}
              onClick={() => void navigator.clipboard?.writeText(friendCopyText(m)).catch(() => undefined)}
            >
              <CopyIcon />
            </button>
            {m.message_text !== "[attachment]" && <MessageText content={m.message_text} />}
            {m.attachments.map((a, i) => {
              const preview = /^data:image\/(?:png|jpeg|gif|webp);base64,/i.test(a.preview_image_data_url ?? "") ? a.preview_image_data_url : null;
              return (
                <div key={i} class="tavizo-friend-attachment">
                  {preview && <img src={preview} alt={a.name} class="tavizo-friend-preview" />}
                  <div class="tavizo-chip-name">{a.name}</div>
                  <div class="tavizo-friend-kind">{`${a.kind.toUpperCase()} • ${formatByteSize(a.size_bytes)}`}</div>
                  {a.text_excerpt && <div class="tavizo-friend-excerpt">{a.text_excerpt}</div>}
                </div>
              );
            })}
            <span class="tavizo-message-meta">{`${own ? t(T.YOU) : friendName} • ${messageTime(m.created_at)}`}</span>
          </li>
        );
      })}
    </ol>
  );
}
