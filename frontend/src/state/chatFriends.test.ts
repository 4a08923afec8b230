import { expect, test } from "vitest";
import {
  appendFriendMessage,
  closeTab,
  friendAvatarMood,
  friendCopyText,
  friendIdOfTab,
  friendSeedTime,
  friendTabName,
  initialTabs,
  openFriendTab,
  type FriendMessageLike,
} from "./chatFriends";

test("opening a sixth friend chat drops the oldest friend tab; reopening only keeps it", () => {
  let tabs = initialTabs();
  for (const id of [1, 2, 3, 4, 5]) tabs = openFriendTab(tabs, id);
  expect(openFriendTab(tabs, 3).map((t) => t.id)).toEqual(tabs.map((t) => t.id));
  expect(openFriendTab(tabs, 6).map((t) => t.id)).toEqual(["tavizo", "friend:2", "friend:3", "friend:4", "friend:5", "friend:6"]);
  expect(closeTab(tabs, "tavizo")).toHaveLength(6);
  expect(closeTab(tabs, "friend:4").map((t) => t.id)).toEqual(["tavizo", "friend:1", "friend:2", "friend:3", "friend:5"]);
});

test.each([
  ["friend:12", 12],
  ["friend:7.9", 7],
  ["friend:0", null],
  ["friend:-3", null],
  ["friend:abc", null],
  ["tavizo", null],
])("friendIdOfTab(%s) is %s", (id, out) => expect(friendIdOfTab(id)).toBe(out));

test.each([
  [{ bond_points: 20 }, 1, "worried"],
  [{ bond_points: 40 }, 1, "curious"],
  [{}, 1, "worried"],
  [{ bond_points: 80, level: 1, level_xp: 0, user_id: 1 }, 1, "proud"],
  [{ bond_points: 80, level: 3, level_xp: 10, user_id: 9 }, 2, FRIEND_MOOD(2 * 17 + 3 * 13 + 10 * 7 + 9 * 5)],
])("friendAvatarMood(%o, %i) is %s", (friend, rank, face) => expect(friendAvatarMood(friend, rank)).toBe(face));

function FRIEND_MOOD(n: number) {
  return ["proud", "excited", "happy", "playful", "focused", "curious", "calm"][n % 7];
}

test("names, seed time, the kept list and the copy text", () => {
  expect(friendTabName({ user_id: 4, user_name: "  " }, 4)).toBe("Friend #4");
  expect(friendTabName({ user_id: 4, user_name: "Sari" }, 4)).toBe("Sari");
  expect(friendSeedTime({ user_id: 4, accepted_at: "2026-01-01T00:00:00Z" })).toBe("2026-01-01T00:00:00Z");
  expect(friendSeedTime({ user_id: 4 })).toBe("4");
  const m = (id: number): FriendMessageLike => ({ id, sender_user_id: 1, message_text: "[attachment]", attachments: [], created_at: "" });
  let list: FriendMessageLike[] = [];
  for (let i = 0; i < 302; i++) list = appendFriendMessage(list, m(i));
  expect([list.length, list[0]?.id]).toEqual([300, 2]);
  const withFiles = { ...m(1), attachments: [{ name: "a.png", kind: "image", size_bytes: 2048 }] };
  expect(friendCopyText(withFiles)).toBe("a.png (2.0 KB)");
  expect(friendCopyText({ ...withFiles, message_text: "hi" })).toBe("hi\na.png (2.0 KB)");
});
