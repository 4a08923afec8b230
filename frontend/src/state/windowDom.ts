// What the window and pointer controllers measure of the drawn page. The views
// give the real one (from the DOM); tests give fixed boxes.
import { addReach, knownMotion, motionReach } from "../presentation/motionReach";
import type { Box, Size } from "./windowGeometry";

export interface PageMeasure {
  /** The character button's laid-out box (without its motion), or null when it is not drawn. */
  character(): Box | null;
  /**
   * Where the character is drawn while an idle motion, a show or an activity
   * carries it: its laid-out box widened by everything the motion passes
   * through. Null (or absent) while it only floats in place.
   */
  characterDrawn?(): Box | null;
  /** The speech bubble's box, or null when none is drawn. */
  bubble(): Box | null;
  /** The compact quick-chat field, with whether it has focus or holds text. */
  quickChat(): { box: Box; focused: boolean; hasText: boolean } | null;
  /** The companion panel's box, or null when it is not drawn. */
  panel(): Box | null;
  viewport(): Size;
}

export const emptyMeasure: PageMeasure = {
  character: () => null,
  bubble: () => null,
  quickChat: () => null,
  panel: () => null,
  viewport: () => ({ width: 0, height: 0 }),
};

export function boxOf(r: { left: number; top: number; width: number; height: number }): Box {
  return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.left + r.width, bottom: r.top + r.height };
}

function drawn(el: Element | null): Box | null {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return boxOf(r);
}

/**
 * Where an element is laid out, leaving out its own animated transform: the
 * character floats and sways within its margin, and its hit area and the
 * bubble hold still instead of following every frame.
 */
function laidOut(el: HTMLElement | null): Box | null {
  if (!el) return null;
  const parent = el.offsetParent;
  if (!parent) return drawn(el);
  const origin = parent.getBoundingClientRect();
  return boxOf({
    left: origin.left + parent.clientLeft + el.offsetLeft,
    top: origin.top + parent.clientTop + el.offsetTop,
    width: el.offsetWidth,
    height: el.offsetHeight,
  });
}

/** The body motion on an element: its one known motion class, if any. */
function motionOf(el: Element | null): string | null {
  if (!el) return null;
  for (const c of Array.from(el.classList)) if (knownMotion(c)) return c;
  return null;
}

/**
 * The character's box swept by its motion: the button's motion (an idle
 * motion, a show, feeding or resting; not the float, which stays within the
 * pointer margin) and the figure's own motion inside it, which the button
 * carries along.
 */
function swept(button: HTMLElement | null): Box | null {
  const box = laidOut(button);
  const outer = motionOf(button);
  if (!box || !button || !outer) return null;
  const figure = button.querySelector(".kesto-figure");
  const reach = addReach(motionReach(outer, box.width, box.height), motionReach(motionOf(figure), box.width, box.height));
  return boxOf({
    left: box.left - reach.left,
    top: box.top - reach.top,
    width: box.width + reach.left + reach.right,
    height: box.height + reach.top + reach.bottom,
  });
}

/** Measures the page by its test ids and the panel's marker attribute. */
export function domMeasure(doc: Document): PageMeasure {
  return {
    character: () => laidOut(doc.querySelector<HTMLElement>('[data-testid="character"]')),
    characterDrawn: () => swept(doc.querySelector<HTMLElement>('[data-testid="character"]')),
    bubble: () => drawn(doc.querySelector('[data-testid="bubble"]')),
    quickChat() {
      const input = doc.querySelector<HTMLInputElement>('[data-testid="quick-chat"]');
      if (!input) return null;
      return { box: boxOf(input.getBoundingClientRect()), focused: doc.activeElement === input, hasText: input.value !== "" };
    },
    panel: () => drawn(doc.querySelector('[data-tavizo-chat-panel="true"]')),
    viewport: () => ({ width: doc.defaultView?.innerWidth ?? 0, height: doc.defaultView?.innerHeight ?? 0 }),
  };
}
