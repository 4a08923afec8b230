// The companion panel: the card beside the character with the header, the
// status row and needs, the care buttons, the chat room, the resize grip, the
// panel notice and the modal views that cover the card.
import "./panel.css";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Bridge } from "../../host/bridge";
import { isDesktopShell } from "../../host/host";
import { companionName } from "../../lines/language";
import { text } from "../../lines/shellTexts";
import { computeEvolution } from "../../presentation/evolution";
import { collectDroppedFiles, dragCarriesFiles, type FileLike } from "../../state/attachments";
import { emotionLabel } from "../../state/emotion";
import type { App } from "../../app/app";
import { repeatLoop } from "../../state/loops";
import { createNotice } from "../../state/notice";
import { activityOf } from "../../state/shellState";
import { gripPanelSize } from "../../state/windowGeometry";
import { MiniGameView } from "../games/MiniGameView";
import { SettingsView } from "../settings/SettingsView";
import { LeaderboardView } from "../social/LeaderboardView";
import { SocialView } from "../social/SocialView";
import { useSelect } from "../useStore";
import { ChatRoom } from "./ChatRoom";
import type { PanelModalProps } from "./modal";
import { useModalFocus } from "./modalFocus";
import { followDrag } from "../pointerDrag";
import type { ComponentChildren } from "preact";
import { PanelHeader, type PanelButton } from "./PanelHeader";
import { useFriendChat } from "./useFriendChat";
import type { FriendLike } from "../../state/chatFriends";
import { displayedNeeds, panelStateSelector } from "./panelModel";
import * as T from "./panelTexts";

interface CompanionPanelProps {
  app: Pick<App, "store" | "clock" | "savePreferences" | "chat" | "cloud" | "flows" | "play" | "voice" | "window">;
  bridge: Bridge;
}

type ModalKey = "settings" | "games" | "social" | "leaderboard";

const LEADERBOARD_REFRESH_MS = 15_000;

const capitalise = (s: string) => (s === "" ? s : s[0]!.toUpperCase() + s.slice(1));

export function CompanionPanel({ app, bridge }: CompanionPanelProps) {
  // A blink or a face flash beside the card leaves the card undrawn.
  const selectPanel = useMemo(() => panelStateSelector<ReturnType<typeof app.store.get>>(), [app]);
  const s = useSelect(app.store, selectPanel);
  const { config, profile } = s;
  const lang = config.language;
  const t = (pair: T.TextPairLike, values?: Record<string, string | number>) => text(pair, lang, values);
  const companion = companionName(config);
  const desktop = useMemo(() => isDesktopShell(), []);

  const [modals, setModals] = useState<Record<ModalKey, boolean>>({ settings: false, games: false, social: false, leaderboard: false });
  const [notice, setNotice] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const noticeRef = useRef<ReturnType<typeof createNotice> | null>(null);
  noticeRef.current ??= createNotice(app.clock, setNotice);
  const showNotice = (value: string, durationMs?: number) => noticeRef.current?.show(value, durationMs);
  const friends = useFriendChat(app.cloud.friendChatPort, app, (value) => showNotice(value));
  const [friendProfile, setFriendProfile] = useState<FriendLike | null>(null);

  // The notice and the mini-game flag end with the panel.
  useEffect(
    () => () => {
      noticeRef.current?.stop();
      app.play.setMiniGameOpen(false);
    },
    [app],
  );

  useEffect(() => {
    app.play.setMiniGameOpen(modals.games);
  }, [modals.games, app]);

  // Saving notices follow the preference save.
  const savingSeen = useRef(false);
  useEffect(() => {
    if (s.savingPreferences) {
      savingSeen.current = true;
      showNotice(t(T.SAVING_CHANGES), 0);
    } else if (savingSeen.current) {
      savingSeen.current = false;
      showNotice(t(T.CHANGES_SAVED), 2200);
    }
  }, [s.savingPreferences]);

  // The leaderboard refreshes at once and every 15 s while its view is open.
  useEffect(() => {
    if (!modals.leaderboard) return;
    const loop = repeatLoop(app.store, app.clock, "leaderboard-refresh", LEADERBOARD_REFRESH_MS, () => void app.cloud.refreshLeaderboard(), true);
    return () => loop.stop();
  }, [modals.leaderboard, app]);

  // Files dropped anywhere on the window while the panel is open; drops on
  // the card are taken by the card itself.
  useEffect(() => {
    const over = (e: DragEvent) => {
      if (!dragCarriesFiles(e.dataTransfer)) return;
      e.preventDefault();
      const st = app.store.get();
      if (e.dataTransfer) e.dataTransfer.dropEffect = st.chatPending || st.attachmentsBusy ? "none" : "copy";
    };
    const drop = (e: DragEvent) => {
      if (!dragCarriesFiles(e.dataTransfer)) return;
      e.preventDefault();
      const st = app.store.get();
      if (st.onboarding || st.chatPending || st.attachmentsBusy) return;
      const files = collectDroppedFiles<File>(e.dataTransfer);
      if (files.length > 0) void app.chat.addAttachments(files);
    };
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    return () => {
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, [app]);

  const evolution = useMemo(
    () =>
      computeEvolution({
        level: Math.max(1, Math.round(profile?.level ?? 1)),
        createdAt: profile?.created_at ?? "",
        userName: config.user_name ?? "",
        companionName: companion,
      }),
    [profile?.level, profile?.created_at, config.user_name, companion],
  );
  const evolutionName = lang === "en" ? evolution.visual.stageNameEn : evolution.visual.stageNameId;

  const open = (key: ModalKey) => setModals((m) => ({ ...m, [key]: true }));
  const close = (key: ModalKey) => setModals((m) => ({ ...m, [key]: false }));

  const onButton = (button: PanelButton) => {
    if (button === "close") app.window.setPanelOpen(false);
    else if (button === "settings") open("settings");
    else if (button === "games") open("games");
    else if (button === "leaderboard") open("leaderboard");
    else {
      const access = app.cloud.socialAccess();
      if (access === "unconfigured") showNotice(t(T.SOCIAL_NO_CLOUD));
      else if (access === "signed-out") showNotice(t(T.SOCIAL_LOGIN_FIRST));
      else open("social");
    }
  };

  const activity = activityOf(profile);
  const needs = displayedNeeds(profile, s.clock);
  const moodLabel =
    activity === "resting"
      ? t(T.MOOD_RESTING)
      : activity === "feeding"
        ? t(T.MOOD_EATING)
        : activity === "forced_sleep"
          ? t(T.MOOD_SLEEPING)
          : capitalise(emotionLabel(profile?.mood ?? "idle", lang));
  const careBusy = s.petActionPending || s.chatPending;
  const acceptsDrop = s.online && !s.chatPending && !s.attachmentsBusy && !modals.settings && !modals.games;

  // Resize grip: the pointer's movement from the press, within the bounds.
  const onGripDown = (e: PointerEvent) => {
    e.preventDefault();
    e.stopPropagation();
    const start = app.store.get().panelSize;
    followDrag(e, (dx, dy) =>
      app.window.setPanelSize(gripPanelSize(start, dx, dy, { width: window.innerWidth, height: window.innerHeight })),
    );
  };

  const modalProps = (key: ModalKey): PanelModalProps => ({
    app,
    bridge,
    onClose: () => {
      close(key);
      if (key === "social") setFriendProfile(null);
    },
    showNotice,
    notice,
    openFriendChat: (friend) => {
      close("social");
      setFriendProfile(null);
      friends.open(friend);
    },
    closeFriendTab: (userId) => friends.close(`friend:${userId}`),
    friendProfile: key === "social" ? friendProfile : null,
  });

  return (
    <section
      class="tavizo-panel-card kesto-panel-enter"
      data-tavizo-chat-panel="true"
      data-testid="panel"
      style={{
        width: `min(${s.panelSize.width}px, calc(100vw - 1rem))`,
        height: `min(${s.panelSize.height}px, calc(100vh - 0.75rem))`,
      }}
      onDragOver={(e) => {
        if (!dragCarriesFiles(e.dataTransfer)) return;
        e.preventDefault();
        e.stopPropagation();
        if (!acceptsDrop) {
          if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
          return;
        }
        if (e.dataTransfer) e.dataTransfer.dropEffect = "copy";
        setDragOver(true);
      }}
      onDragLeave={(e) => {
        const next = e.relatedTarget as Node | null;
        if (!next || !(e.currentTarget as Node).contains(next)) setDragOver(false);
      }}
      onDrop={(e) => {
        if (!dragCarriesFiles(e.dataTransfer)) return;
        e.preventDefault();
        e.stopPropagation();
        setDragOver(false);
        if (!acceptsDrop) return;
        const files = collectDroppedFiles<File>(e.dataTransfer);
        if (files.length > 0) app.chat.addAttachments(files as FileLike[]);
        else if (!desktop) showNotice(t(T.DROP_UNREADABLE), 3200);
      }}
    >
      <PanelHeader
        config={config}
        profile={profile}
        online={s.online}
        evolutionTier={evolution.tier}
        evolutionName={evolutionName}
        nextEvolutionLevel={evolution.nextTierLevel}
        onButton={onButton}
        onDragStart={() => void app.window.dragWindow()}
      />

      {notice !== null && !modals.settings && (
        <div class="tavizo-panel-notice" role="status" data-testid="panel-notice">
          {notice}
        </div>
      )}

      <div class="tavizo-status-row" data-testid="status-row">
        <span>
          {t(T.MOOD)}: <b data-testid="status-mood">{moodLabel}</b>
        </span>
        <span>
          {t(T.HUNGER)}: <b data-testid="status-hunger">{needs.hunger}</b>
        </span>
        <span>
          {t(T.ENERGY)}: <b data-testid="status-energy">{needs.energy}</b>
        </span>
      </div>

      {!s.online && (
        <div class="tavizo-offline-banner" data-testid="offline-banner">
          {t(T.OFFLINE_BANNER, { companion })}
        </div>
      )}

      <div class="tavizo-needs">
        <div class="tavizo-bar tavizo-bar-thin">
          <div class="tavizo-bar-fill tavizo-bar-hunger" style={{ width: `${needs.hunger}%` }} />
        </div>
        <div class="tavizo-bar tavizo-bar-thin">
          <div class="tavizo-bar-fill tavizo-bar-energy" style={{ width: `${needs.energy}%` }} />
        </div>
      </div>

      <div class="tavizo-care-row">
        {(["feed", "rest", "play"] as const).map((action) => (
          <button
            key={action}
            type="button"
            class={`tavizo-care-button tavizo-care-${action}`}
            disabled={careBusy}
            data-testid={`pet-${action}`}
            onClick={() => void app.play.onPetAction(action)}
          >
            {t(action === "feed" ? T.CARE_FEED : action === "rest" ? T.CARE_REST : T.CARE_PLAY)}
          </button>
        ))}
        <button type="button" class="tavizo-care-button tavizo-care-game" disabled={careBusy} data-testid="pet-game" onClick={() => open("games")}>
          {t(T.CARE_GAME)}
        </button>
      </div>

      <ChatRoom
        config={config}
        messages={s.messages}
        input={s.composerText}
        inputNotice={s.composerNotice}
        attachments={s.attachments}
        attachmentsBusy={s.attachmentsBusy}
        thinking={s.chatPending}
        online={s.online}
        listening={s.listening}
        alwaysListeningMic={s.alwaysOnMic}
        sttAvailable={app.voice.sttAvailable(app.store.get())}
        dragOver={dragOver}
        onInputChange={(value) => app.chat.setComposerText(value)}
        onSubmit={() => void app.chat.submitChatMessage(s.composerText, s.attachments)}
        onPickAttachments={(files) => void app.chat.addAttachments(files)}
        onRemoveAttachment={(id) => app.chat.removeAttachment(id)}
        onVoicePressStart={() => app.voice.input.pressStart()}
        onVoicePressEnd={() => app.voice.input.pressEnd()}
        showNotice={showNotice}
        friends={friends}
        friendList={app.cloud.friendChatPort?.friends() ?? []}
        selfUserId={app.cloud.friendChatPort?.selfUserId() ?? null}
        onFriendProfile={(friend) => {
          setFriendProfile(friend);
          open("social");
        }}
      />

      {desktop && (
        <button
          type="button"
          class="tavizo-grip"
          title={T.RESIZE}
          aria-label={T.RESIZE}
          data-testid="panel-grip"
          onPointerDown={onGripDown}
        >
          ↘
        </button>
      )}

      {modals.settings && (
        <PanelModal class="tavizo-modal tavizo-modal-settings" testid="modal-settings" maxWidth="500px" onClose={modalProps("settings").onClose}>
          <SettingsView {...modalProps("settings")} />
        </PanelModal>
      )}
      {modals.social && (
        <PanelModal class="tavizo-modal tavizo-modal-upper" testid="modal-social" maxWidth="920px" onClose={modalProps("social").onClose}>
          <SocialView {...modalProps("social")} />
        </PanelModal>
      )}
      {modals.leaderboard && (
        <PanelModal class="tavizo-modal tavizo-modal-upper" testid="modal-leaderboard" maxWidth="500px" onClose={modalProps("leaderboard").onClose}>
          <LeaderboardView {...modalProps("leaderboard")} />
        </PanelModal>
      )}
      {modals.games && (
        <PanelModal class="tavizo-modal tavizo-modal-upper" testid="modal-games" maxWidth="760px" onClose={modalProps("games").onClose}>
          <MiniGameView {...modalProps("games")} />
        </PanelModal>
      )}
    </section>
  );
}

/** A view over the panel card that holds the keyboard while it is open. */
function PanelModal(props: { class: string; testid: string; maxWidth: string; onClose(): void; children: ComponentChildren }) {
  const ref = useRef<HTMLDivElement>(null);
  useModalFocus(ref, props.onClose);
  return (
    <div ref={ref} class={props.class} aria-modal="true" data-testid={props.testid}>
      <div class="tavizo-modal-card" style={{ maxWidth: props.maxWidth }}>
        {props.children}
      </div>
    </div>
  );
}
