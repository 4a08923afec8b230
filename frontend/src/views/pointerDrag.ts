// A drag that started with a press: the pointer is captured, and its movement
// from the press reaches `onMove` until that pointer is released or cancelled.
// Listening on the window keeps the drag when the pointer leaves the element.

export function followDrag(press: PointerEvent, onMove: (dx: number, dy: number) => void): void {
  (press.currentTarget as Element | null)?.setPointerCapture?.(press.pointerId);
  const x0 = press.clientX;
  const y0 = press.clientY;
  const move = (m: PointerEvent) => {
    if (m.pointerId === press.pointerId) onMove(m.clientX - x0, m.clientY - y0);
  };
  const end = (m: PointerEvent) => {
    if (m.pointerId !== press.pointerId) return;
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", end);
    window.removeEventListener("pointercancel", end);
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", end);
  window.addEventListener("pointercancel", end);
}
