// Open modals keep the keyboard to themselves, as desktop dialogs do: Tab and
// Shift+Tab cycle through the topmost modal's controls (never into the panel
// hidden behind it), and Escape closes the topmost modal only. A modal that
// closes gives focus back to where it was before it opened.
import { useEffect, useRef, type MutableRef } from "preact/hooks";

export interface ModalEntry<E> {
  element(): E | null;
  close(): void;
}

/**
 * The modal on top: the innermost one (a profile opened inside the social
 * view sits in its element), else the one opened last. Effects of nested
 * views run inner first, so the opening order alone would not tell.
 */
export function topmostModal<E>(entries: readonly ModalEntry<E>[], contains: (outer: E, inner: E) => boolean): ModalEntry<E> | null {
  for (let i = entries.length - 1; i >= 0; i -= 1) {
    const candidate = entries[i]!;
    const own = candidate.element();
    if (!own) continue;
    const holdsAnother = entries.some((other) => {
      const el = other !== candidate ? other.element() : null;
      return el !== null && el !== own && contains(own, el);
    });
    if (!holdsAnother) return candidate;
  }
  return null;
}

/** Where Tab (or Shift+Tab) goes among `items` from `current`; wraps at both ends. */
export function cycleFocus<T>(items: readonly T[], current: T | null, back: boolean): T | null {
  if (items.length === 0) return null;
  const at = current === null ? -1 : items.indexOf(current);
  if (at < 0) return back ? items[items.length - 1]! : items[0]!;
  return items[(at + (back ? items.length - 1 : 1)) % items.length]!;
}

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  'input:not([disabled]):not([type="hidden"])',
  "select:not([disabled])",
  "textarea:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.hidden && el.getClientRects().length > 0);
}

const open: ModalEntry<HTMLElement>[] = [];
const contains = (outer: HTMLElement, inner: HTMLElement) => outer.contains(inner);

function onKey(event: KeyboardEvent) {
  if (event.key !== "Tab" && event.key !== "Escape") return;
  const top = topmostModal(open, contains);
  const root = top?.element();
  if (!top || !root) return;
  event.preventDefault();
  event.stopPropagation();
  if (event.key === "Escape") {
    top.close();
    return;
  }
  const active = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const next = cycleFocus(focusables(root), active && root.contains(active) ? active : null, event.shiftKey);
  (next ?? root).focus();
}

/** Makes the element behind `ref` a modal while the calling view is mounted. */
export function useModalFocus(ref: MutableRef<HTMLElement | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const entry: ModalEntry<HTMLElement> = { element: () => ref.current, close: () => close.current() };
    if (open.length === 0) document.addEventListener("keydown", onKey, true);
    open.push(entry);
    const root = ref.current;
    if (root && !root.contains(document.activeElement)) {
      if (!root.hasAttribute("tabindex")) root.setAttribute("tabindex", "-1");
      (focusables(root)[0] ?? root).focus({ preventScroll: true });
    }
    return () => {
      const at = open.indexOf(entry);
      if (at >= 0) open.splice(at, 1);
      if (open.length === 0) document.removeEventListener("keydown", onKey, true);
      if (before && before.isConnected) before.focus({ preventScroll: true });
    };
  }, []);
}
