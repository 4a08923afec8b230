// The browser-mode engine's reply rules: topics, the keyword reply with its
// openers, the feeling story and the attachment note.
import { fill } from "../lines/language";
import { emotionFromText } from "../state/emotion";
import type { AppConfig, ChatAttachmentInput, ChatMessage, VoxaProfile } from "../records";
import {
  ATTACHMENT_NOTE_PREFIX,
  DANCE_WORDS,
  FALLBACK_REPLY,
  FRIEND_NAME,
  HABIT_HINTS,
  IMAGE_KIND,
  KEYWORD_RULES,
  MOOD_WORDS,
  PERSONALITY_OPENERS,
  QUESTION_REPLY,
  SING_WORDS,
  STORY_ACCEPTS,
  STORY_CONTEXT,
  STORY_DECLINE,
  STORY_ENERGY_LOW,
  STORY_ENERGY_OK,
  STORY_PROMPT_MARKERS,
  STORY_REFUSALS,
  STORY_TEXTS,
  STYLE_OPENERS,
  SUPPORT_ASK_FEED,
  SUPPORT_ASK_FUN,
  SUPPORT_ASK_REST,
  SUPPORT_CALM_REPLY,
  SUPPORT_CALM_WORDS,
  SUPPORT_HAPPY_REPLY,
  SUPPORT_HAPPY_WORDS,
  TOPIC_WORDS,
  USER_EMOTIONS,
  type Pair,
} from "./lines";

const Q = '"';

export const say = (pair: Pair, en: boolean, values: Record<string, string | number> = {}): string =>
  fill(en ? pair[1] : pair[0], { q: Q, ...values });

const hasAny = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

export function engineUser(config: AppConfig, en: boolean): string {
  const name = typeof config.user_name === "string" ? config.user_name.trim() : "";
  return name !== "" ? name : say(FRIEND_NAME, en);
}

export function engineCompanion(config: AppConfig): string {
  const name = typeof config.kesto_name === "string" ? config.kesto_name.trim() : "";
  return name !== "" ? name : "Tavizo";
}

/** The topics a message mentions. */
export function topicsOf(message: string): string[] {
  const lower = message.toLowerCase();
  return Object.entries(TOPIC_WORDS)
    .filter(([, words]) => hasAny(lower, words))
    .map(([topic]) => topic);
}

/** Topics with a score above 0, highest first; ties keep the order they first scored in. */
export function topHabits(scores: Record<string, number>): string[] {
  return Object.entries(scores)
    .filter(([, n]) => n > 0)
    .sort((a, b) => b[1] - a[1])
    .map(([topic]) => topic);
}

function formatSize(size: unknown): string {
  if (typeof size !== "number" || !Number.isFinite(size) || size <= 0) return "0 B";
  if (size < 1024) return `${Math.round(size)} B`;
  if (size < 1_048_576) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / 1_048_576).toFixed(1)} MB`;
}

export function attachmentNote(attachments: readonly ChatAttachmentInput[], en: boolean): string {
  if (attachments.length === 0) return "";
  const items = attachments.map((a) => {
    const kind = a.kind === "image" ? say(IMAGE_KIND, en) : a.kind === "video" ? "video" : "file";
    return `${kind}:${a.name} (${formatSize(a.size_bytes)})`;
  });
  return say(ATTACHMENT_NOTE_PREFIX, en) + items.join(", ");
}

export function isStoryPrompt(text: string): boolean {
  const lower = text.toLowerCase();
  return STORY_PROMPT_MARKERS.some((m) => lower.includes(m));
}

export function storyAnswer(message: string): "accept" | "refuse" | null {
  const lower = message.toLowerCase();
  if (hasAny(lower, STORY_REFUSALS)) return "refuse";
  if (hasAny(lower, STORY_ACCEPTS)) return "accept";
  return null;
}

export function newestAssistant(messages: readonly ChatMessage[]): ChatMessage | undefined {
  for (let i = messages.length - 1; i >= 0; i -= 1) if (messages[i]?.role === "assistant") return messages[i];
  return undefined;
}

export interface StoryContext {
  config: AppConfig;
  profile: VoxaProfile;
  nowMs: number;
  en: boolean;
}

export function storyLine(ctx: StoryContext): { text: string; emotion: string } {
  const { config, profile, en } = ctx;
  const moodKey = typeof profile.mood === "string" ? profile.mood.trim().toLowerCase() : "";
  const moodPair = MOOD_WORDS[moodKey] ?? MOOD_WORDS.calm!;
  const count = profile.conversation_count || 0;
  const variant = Math.abs((Math.floor(ctx.nowMs / 1000) + count) % 3);
  const energy = say(profile.energy <= 35 ? STORY_ENERGY_LOW : STORY_ENERGY_OK, en);
  let story = say(STORY_TEXTS[variant]!, en, {
    user: engineUser(config, en),
    mood: en ? moodPair[1] : moodPair[0],
    days: Math.max(1, profile.days_alive || 1),
    chats: count,
    bond: Math.min(100, profile.bond_level),
    energy,
  });
  const words = typeof config.user_about === "string" ? config.user_about.trim().split(/\s+/u).filter(Boolean) : [];
  if (words.length > 0) story = say(STORY_CONTEXT, en, { story, context: words.slice(0, 10).join(" ") });
  const emotion = moodKey in MOOD_WORDS ? moodKey : "calm";
  return { text: story, emotion };
}

export function storyDecline(config: AppConfig, en: boolean): string {
  return say(STORY_DECLINE, en, { user: engineUser(config, en), companion: engineCompanion(config) });
}

function replyPrefix(config: AppConfig, profile: VoxaProfile, en: boolean): string {
  const style = STYLE_OPENERS[config.communication_style] ?? STYLE_OPENERS.casual!;
  const openers = PERSONALITY_OPENERS[config.personality_style] ?? PERSONALITY_OPENERS.balance!;
  const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  const index = Math.abs(n(profile.conversation_count) + n(profile.bond_level) + n(profile.hunger) + n(profile.energy)) % 3;
  const list = en ? openers.en : openers.id;
  return (en ? style[1] : style[0]) + (list[index] ?? "");
}

function supportEmotion(message: string): "happy" | "calm" | null {
  const lower = message.toLowerCase();
  if (hasAny(lower, SUPPORT_HAPPY_WORDS)) return "happy";
  if (hasAny(lower, SUPPORT_CALM_WORDS)) return "calm";
  return null;
}

function userEmotion(message: string): string | null {
  const lower = message.toLowerCase();
  return USER_EMOTIONS.find((row) => hasAny(lower, row.words))?.emotion ?? null;
}

export interface KeywordContext {
  message: string;
  config: AppConfig;
  profile: VoxaProfile;
  habits: Record<string, number>;
  en: boolean;
}

export function keywordReply(ctx: KeywordContext): string {
  const { config, profile, en } = ctx;
  const lower = ctx.message.toLowerCase();
  const user = engineUser(config, en);
  const prefix = replyPrefix(config, profile, en);
  const support = supportEmotion(ctx.message);
  if (support) {
    const ask = profile.hunger <= 14 ? SUPPORT_ASK_FEED : profile.energy <= 24 ? SUPPORT_ASK_REST : SUPPORT_ASK_FUN;
    return prefix + say(support === "happy" ? SUPPORT_HAPPY_REPLY : SUPPORT_CALM_REPLY, en, { user, ask: say(ask, en) });
  }
  const feeling = USER_EMOTIONS.find((row) => hasAny(lower, row.words));
  if (feeling) return prefix + say(feeling.reply, en, { user });
  const food = Math.min(100, Math.max(0, Math.round(profile.hunger)));
  for (const rule of KEYWORD_RULES) {
    if (!hasAny(lower, rule.words)) continue;
    const pair = rule.hungryReply && profile.hunger <= 25 ? rule.hungryReply : rule.reply;
    return prefix + say(pair, en, { user, food });
  }
  if (ctx.message.trim().endsWith("?")) return prefix + say(QUESTION_REPLY, en, { user });
  const top = topHabits(ctx.habits)[0];
  const hintPair = top ? HABIT_HINTS[top] : undefined;
  const hint = hintPair ? say(hintPair, en) : "";
  return prefix + say(FALLBACK_REPLY, en, { user, hint });
}

export interface ReplyEmotionInputs {
  message: string;
  reply: string;
  storyEmotion: string | null;
  attachments: number;
}

export function replyEmotion(i: ReplyEmotionInputs): string {
  if (i.storyEmotion) return i.storyEmotion;
  const lower = i.message.toLowerCase();
  if (hasAny(lower, DANCE_WORDS)) return "playful";
  if (hasAny(lower, SING_WORDS)) return "speaking";
  const support = supportEmotion(i.message);
  if (support) return support;
  if (i.attachments > 0) return "curious";
  const own = userEmotion(i.message);
  if (own) return own;
  return emotionFromText(i.reply);
}
