import { expect, test } from "vitest";
import { createNotice } from "./notice";

test("a notice: a new one replaces the old and its timer; 0 keeps it", () => {
  const timers = new Map<number, () => void>();
  let next = 1;
  const clock = { setTimeout: (fn: () => void) => (timers.set(next, fn), next++), clearTimeout: (id: number | null | undefined) => void timers.delete(id ?? -1) };
  const seen: Array<string | null> = [];
  const notice = createNotice(clock, (t) => seen.push(t));
  notice.show("one");
  notice.show("two", 0);
  expect(timers.size).toBe(0);
  notice.show("three", 1800);
  expect(timers.size).toBe(1);
  for (const fn of timers.values()) fn();
  expect(seen).toEqual(["one", "two", "three", null]);
});
