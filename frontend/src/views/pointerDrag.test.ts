import { afterEach, expect, test, vi } from "vitest";
import { followDrag } from "./pointerDrag";

type Listener = (e: PointerEvent) => void;

function fakeWindow() {
  const listeners = new Map<string, Set<Listener>>();
  return {
    listeners,
    addEventListener: (type: string, fn: Listener) => void (listeners.get(type) ?? listeners.set(type, new Set()).get(type)!).add(fn),
    removeEventListener: (type: string, fn: Listener) => void listeners.get(type)?.delete(fn),
    fire: (type: string, e: Partial<PointerEvent>) => [...(listeners.get(type) ?? [])].forEach((fn) => fn(e as PointerEvent)),
  };
}

afterEach(() => vi.unstubAllGlobals());

test("a drag reports the movement from its press for its own pointer until that pointer is released", () => {
  const win = fakeWindow();
  vi.stubGlobal("window", win);
  const captured: number[] = [];
  const press = { pointerId: 7, clientX: 100, clientY: 50, currentTarget: { setPointerCapture: (id: number) => void captured.push(id) } };
  const moves: [number, number][] = [];
  followDrag(press as unknown as PointerEvent, (dx, dy) => void moves.push([dx, dy]));
  expect(captured).toEqual([7]);

  win.fire("pointermove", { pointerId: 7, clientX: 110, clientY: 45 });
  win.fire("pointermove", { pointerId: 8, clientX: 500, clientY: 500 }); // another pointer
  win.fire("pointerup", { pointerId: 8 }); // its release ends nothing
  win.fire("pointermove", { pointerId: 7, clientX: 90, clientY: 60 });
  win.fire("pointercancel", { pointerId: 7 });
  win.fire("pointermove", { pointerId: 7, clientX: 0, clientY: 0 });

  expect(moves).toEqual([[10, -5], [-10, 10]]);
  expect([...win.listeners.values()].every((set) => set.size === 0)).toBe(true);
});
