// The companion's presentation: its look, figure, sounds and performances.
export { fnv1a32, seededRandom, type RandomSource } from "./random";
export { mixHex, shiftHsl } from "./color";
export { scaleDuration } from "./timing";
export * from "./faces";
export * from "./evolution";
export { CompanionAvatar, type CompanionAvatarProps } from "./CompanionAvatar";
export * from "./performanceKinds";
export * from "./performance";
export * from "./sound";
