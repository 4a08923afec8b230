import { expect, test } from "vitest";
import { imagePreviews, lineParts, linkTarget, messageLines } from "./chatText";

test.each([
  ["see https://example.com/a.", [{ kind: "text", text: "see " }, { kind: "link", text: "https://example.com/a", href: "https://example.com/a" }, { kind: "text", text: "." }]],
  ["(www.example.com/x)!", [{ kind: "text", text: "(" }, { kind: "link", text: "www.example.com/x", href: "https://www.example.com/x" }, { kind: "text", text: ")!" }]],
  ["javascript:alert(1) and ftp://x.y", [{ kind: "text", text: "javascript:alert(1) and ftp://x.y" }]],
  ['<a href="https://x.io">', [{ kind: "text", text: '<a href="' }, { kind: "link", text: "https://x.io", href: "https://x.io" }, { kind: "text", text: '">' }]],
  ["no links", [{ kind: "text", text: "no links" }]],
])("lineParts(%j)", (line, parts) => expect(lineParts(line)).toEqual(parts));

test("links are http(s) only", () => {
  expect(linkTarget("www.a.com")).toBe("https://www.a.com");
  expect(linkTarget("http://a.com")).toBe("http://a.com");
  expect(linkTarget("https://")).toBeNull();
});

test("inline images become a marker in the text and a preview; line breaks stay", () => {
  const img = "data:image/png;base64,iVBORw0KGgo=";
  const lines = messageLines(`look ${img}\nnext`);
  expect(lines).toEqual([[{ kind: "text", text: "look [inline-image]" }], [{ kind: "text", text: "next" }]]);
  expect(imagePreviews(`look ${img}`)).toEqual([img]);
});

test("at most three previews, data images first, image hosts and extensions only", () => {
  const content = [
    "https://a.com/1.png",
    "https://a.com/2.JPG?w=3",
    "https://upload.wikimedia.org/x/y",
    "https://a.com/page",
    "www.b.com/4.webp",
    "data:image/gif;base64,R0lGOD==",
  ].join(" ");
  expect(imagePreviews(content)).toEqual(["data:image/gif;base64,R0lGOD==", "https://a.com/1.png", "https://a.com/2.JPG?w=3"]);
  expect(imagePreviews("https://a.com/1.png https://a.com/1.png.")).toEqual(["https://a.com/1.png"]);
  expect(imagePreviews("data:image/svg+xml;base64,PHN2Zz4=")).toEqual([]);
  expect(imagePreviews("five: a.png https://x.io/a.png https://x.io/b.gif https://x.io/c.bmp https://x.io/d.svg https://x.io/e.jpeg")).toHaveLength(3);
});
