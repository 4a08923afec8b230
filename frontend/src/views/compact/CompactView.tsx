// The character group: the character button with its motion class and the
// figure, then the overlays below it (bubble, status chip, badges, progress)
// and, in compact mode, the quick-chat field. Everything here only renders
// state and forwards callbacks.
import type { JSX } from "preact";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { domMeasure, type PageMeasure } from "../../state/windowDom";
import { chipLook } from "../../state/windowGeometry";
import { SpeechBubble } from "./SpeechBubble";
import { SparkLayer } from "./SparkLayer";
import "./compact.css";
import { companionName } from "../../lines/language";
import {
  FEEDING_BADGE_LONG,
  FEEDING_BADGE_SHORT,
  OFFLINE_BADGE,
  QUICK_CHAT_PLACEHOLDER,
  text,
} from "../../lines/shellTexts";
import {
  characterSize,
  chipTextOf,
  faceOf,
  feedingBadgeVisible,
  motionClass,
  restingFaceOf,
  progressOf,
  progressOffset,
  quickChatOffset,
  quickChatWidth,
} from "../../state/derived";
import type { App } from "../../app/app";
import { activityOf } from "../../state/shellState";
import { CompanionFigureSlot } from "../companion/CompanionFigureSlot";
import { useSelect } from "../useStore";

export interface CompactViewProps {
  app: Pick<App, "store" | "chat" | "pointer">;
  /** Measures the drawn page; the DOM by default. */
  measure?: () => PageMeasure;
}

const clearSelection = () => window.getSelection()?.removeAllRanges();

/**
 * Tells the pointer when what its hit areas are made of moves or resizes
 * (no timer: the page's own layout events), and hands it the real pointer
 * moves for the hover sparks.
 */
function useHitAreaEvents(app: Pick<App, "store" | "pointer">, character: { current: Element | null }, quickChat: { current: Element | null }, compact: boolean) {
  const pointer = app.pointer;
  useEffect(() => {
    const changed = () => pointer.layoutChanged();
    const hover = (e: PointerEvent) => pointer.hover({ x: e.clientX, y: e.clientY });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(changed) : null;
    for (const el of [character.current, quickChat.current]) if (el) observer?.observe(el);
    // The figure's own motion (a new face picks one) widens what it sweeps.
    const motions = typeof MutationObserver === "function" ? new MutationObserver(changed) : null;
    if (character.current) motions?.observe(character.current, { subtree: true, attributeFilter: ["data-motion"] });
    window.addEventListener("resize", changed);
    window.addEventListener("pointermove", hover, { passive: true });
    changed();
    return () => {
      observer?.disconnect();
      motions?.disconnect();
      window.removeEventListener("resize", changed);
      window.removeEventListener("pointermove", hover);
    };
  }, [pointer, character, quickChat, compact]);
}
// Screen points: the window moves under the pointer while it drags the
// character, so the travel is the pointer's on the screen, not in the window.
const at = (e: PointerEvent) => ({ id: e.pointerId, x: e.screenX, y: e.screenY });

export function CompactView({ app, measure }: CompactViewProps) {
  const measureFn = useMemo(() => measure ?? (() => domMeasure(document)), [measure]);
  const pointer = app.pointer;
  const s = useSelect(app.store, (state) => state);
  const size = characterSize(s);
  const language = s.config.language;
  const progress = progressOf(s);
  const compact = !s.panelOpen && !s.onboarding;
  const chipText = chipTextOf(s);
  const chipCompact = progress !== null || chipText.length >= 12;
  const busyOrTyping = s.composerText !== "" || progress !== null || activityOf(s.profile) !== "idle";
  const badgeEven = s.feedingBadgeStep % 2 === 0;
  const characterRef = useRef<HTMLButtonElement>(null);
  const quickChatRef = useRef<HTMLInputElement>(null);
  useHitAreaEvents(app, characterRef, quickChatRef, compact);

  // Beside the open panel the character stands where the window was placed around it.
  const placed = s.panelOpen && s.characterTop !== null ? s.characterTop - size / 2 : null;
  const below = (px: number): JSX.CSSProperties => ({ top: `${size + px}px` });

  return (
    <>
      <div
        class={`tavizo-character-group${placed !== null ? " tavizo-character-placed" : ""}`}
        style={{ width: `${size}px`, height: `${size}px`, ...(placed !== null ? { "--tavizo-character-top": `${placed}px` } : {}) }}
      >
        <button
          ref={characterRef}
          type="button"
          class={`tavizo-no-select tavizo-character-hitbox tavizo-character ${motionClass(s)}`}
          style={{ width: `${size}px`, height: `${size}px`, zIndex: s.panelOpen ? 20 : 40 }}
          aria-label="Toggle chat panel"
          draggable={false}
          onDragStart={(e) => e.preventDefault()}
          onPointerDown={(e) => {
            e.preventDefault();
            clearSelection();
            (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
            pointer.press(at(e));
          }}
          onPointerMove={(e) => pointer.move(at(e))}
          onPointerUp={(e) => {
            e.preventDefault();
            clearSelection();
            const el = e.currentTarget as Element;
            if (el.hasPointerCapture?.(e.pointerId)) el.releasePointerCapture(e.pointerId);
            pointer.release(at(e), false);
          }}
          onPointerCancel={(e) => {
            e.preventDefault();
            clearSelection();
            pointer.release(at(e), true);
          }}
          onLostPointerCapture={(e) => pointer.release(at(e), false)}
          onClick={() => pointer.click()}
          onDblClick={() => void pointer.doubleClick()}
          data-testid="character"
        >
          <CompanionFigureSlot
            emotion={faceOf(s)}
            size={size}
            activity={activityOf(s.profile)}
            level={Math.max(1, s.profile?.level ?? 1)}
            createdAt={s.profile?.created_at ?? null}
            userName={s.config.user_name}
            companionName={companionName(s.config)}
            restingFace={restingFaceOf(s)}
          />
        </button>
        <span class="tavizo-sr-only" data-testid="companion-name">
          {companionName(s.config)}
        </span>

        {s.notice !== null && (
          <div class="tavizo-notice" role="alert" data-testid="notice">
            {s.notice}
          </div>
        )}

        <div
          class={`tavizo-status-chip${chipCompact ? " tavizo-status-chip-compact" : ""}`}
          style={{ ...below(2), ...chipLook(s.settings?.scale, chipCompact), opacity: busyOrTyping ? 0.9 : undefined }}
          data-testid="status-chip"
        >
          {chipText}
        </div>

        {feedingBadgeVisible(s) && (
          <div
            class="tavizo-feeding-badge"
            style={{
              ...below(s.online ? 24 : 52),
              opacity: badgeEven ? 0.95 : 0.8,
              transform: `translateX(-50%) scale(${badgeEven ? 1 : 0.96})`,
            }}
            data-testid="feeding-badge"
          >
            {text(badgeEven ? FEEDING_BADGE_LONG : FEEDING_BADGE_SHORT, language)}
          </div>
        )}

        {!s.online && (
          <div class="tavizo-offline-badge" style={below(30)} data-testid="offline-badge">
            {text(OFFLINE_BADGE, language)}
          </div>
        )}

        {progress !== null && (
          <div class="tavizo-progress" style={below(progressOffset(s))} data-testid="activity-progress">
            <div class="tavizo-progress-track">
              <div class="tavizo-progress-fill" style={{ width: `${progress}%` }} />
            </div>
          </div>
        )}

        {compact && (
          <form
            class="tavizo-quick-chat"
            style={{ ...below(quickChatOffset(s)), width: `${quickChatWidth(s)}px` }}
            onSubmit={(e) => {
              e.preventDefault();
              void app.chat.sendChat(s.composerText, { bubble: true });
            }}
          >
            <input
              ref={quickChatRef}
              class="compact-quick-input"
              data-testid="quick-chat"
              value={s.composerText}
              placeholder={text(QUICK_CHAT_PLACEHOLDER, language, { name: companionName(s.config) })}
              disabled={s.chatPending || s.onboarding}
              onInput={(e) => app.chat.setComposerText((e.target as HTMLInputElement).value)}
              onFocus={() => pointer.quickChatFocused()}
              onBlur={() => pointer.layoutChanged()}
              data-has-text={s.composerText !== "" ? "true" : "false"}
            />
          </form>
        )}
      </div>
      <SpeechBubble app={app} measure={measureFn} />
      <SparkLayer app={app} />
    </>
  );
}
