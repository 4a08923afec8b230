// The speech bubble, fixed to the window around the character. Its place is
// measured in the next frame after a text appears, then whenever the layout
// moves it: the bubble, the character or the window resizes, the text or the
// panel changes (no timer; the character's motion does not move it). A
// correction pass moves a bubble that came out of its bounds.
import { useEffect, useRef } from "preact/hooks";
import { correctBubble, placeBubble, type BubbleLayoutInput } from "../../state/bubble";
import type { App } from "../../app/app";
import { boxOf, type PageMeasure } from "../../state/windowDom";
import { useSelect } from "../useStore";

function layoutInput(measure: PageMeasure, panelOpen: boolean): Omit<BubbleLayoutInput, "bubble"> | null {
  const character = measure.character();
  if (!character) return null;
  const quickChat = panelOpen ? null : measure.quickChat();
  return { character, viewport: measure.viewport(), panelOpen, panel: measure.panel(), quickChatTop: quickChat ? quickChat.box.top : null };
}

const fontFor = (squeezed: boolean, long: boolean) =>
  squeezed
    ? long
      ? { fontSize: "clamp(11px, 1.35vw, 14px)", lineHeight: 1.12 }
      : { fontSize: "clamp(12px, 1.55vw, 16px)", lineHeight: 1.13 }
    : long
      ? { fontSize: "clamp(11px, 1.35vw, 15px)", lineHeight: 1.14 }
      : { fontSize: "clamp(13px, 1.7vw, 18px)", lineHeight: 1.16 };

export function SpeechBubble({ app, measure }: { app: Pick<App, "store" | "pointer">; measure: () => PageMeasure }) {
  const text = useSelect(app.store, (s) => s.bubbleText);
  const placement = useSelect(app.store, (s) => s.bubblePlacement);
  const squeezed = useSelect(app.store, (s) => s.bubbleSqueezed);
  const position = useSelect(app.store, (s) => s.bubblePosition);
  const panelOpen = useSelect(app.store, (s) => s.panelOpen);
  const onboarding = useSelect(app.store, (s) => s.onboarding);
  const ref = useRef<HTMLDivElement>(null);
  const shown = text !== null && text !== "";

  useEffect(() => {
    if (!shown) return;
    const place = () => {
      const el = ref.current;
      const s = app.store.get();
      const input = el ? layoutInput(measure(), s.panelOpen) : null;
      if (!el || !input) return;
      const r = el.getBoundingClientRect();
      const next = placeBubble({ ...input, bubble: { width: r.width, height: r.height, offsetWidth: el.offsetWidth, offsetHeight: el.offsetHeight } });
      const old = s.bubblePosition;
      const same =
        old !== null &&
        old.left === next.position.left &&
        old.top === next.position.top &&
        old.width === next.position.width &&
        s.bubblePlacement === next.placement &&
        s.bubbleSqueezed === next.squeezed;
      if (!same) app.store.set({ bubblePlacement: next.placement, bubbleSqueezed: next.squeezed, bubblePosition: next.position });
    };
    const frame = requestAnimationFrame(place);
    // A resize of the bubble also changes its hit area when its place stays.
    const resized = () => {
      place();
      app.pointer.layoutChanged();
    };
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(resized) : null;
    if (ref.current) observer?.observe(ref.current);
    const character = document.querySelector('[data-testid="character"]');
    if (character) observer?.observe(character);
    window.addEventListener("resize", place);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [shown, text, panelOpen, onboarding, app, measure]);

  useEffect(() => {
    if (!shown || !position) return;
    const frame = requestAnimationFrame(() => {
      const el = ref.current;
      const s = app.store.get();
      const input = el ? layoutInput(measure(), s.panelOpen) : null;
      if (!el || !input || !s.bubblePosition) return;
      const fixed = correctBubble({ placement: s.bubblePlacement, position: s.bubblePosition }, boxOf(el.getBoundingClientRect()), input);
      if (!fixed) return;
      app.store.set({ bubblePlacement: fixed.placement, bubblePosition: fixed.position });
    });
    return () => cancelAnimationFrame(frame);
  }, [shown, position, placement, text, panelOpen, app, measure]);

  if (!shown) return null;
  const font = fontFor(squeezed, text.length >= 170);
  const style = position
    ? { left: `${position.left}px`, top: `${position.top}px`, width: `${position.width}px`, maxWidth: `min(${position.maxWidth}px, 560px, calc(100vw - 12px))`, ...font }
    : { left: "50%", top: "50%", opacity: 0, transform: "translate(-50%, -50%)", ...font };
  return (
    <div
      ref={ref}
      class={`tavizo-speech-bubble tavizo-no-select tavizo-speech-bubble-${placement}${squeezed ? " tavizo-speech-bubble-squeezed" : ""}`}
      style={style}
      data-testid="bubble"
      data-placement={placement}
      role="status"
    >
      {text}
    </div>
  );
}
