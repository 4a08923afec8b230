// The figure's view of the companion's faces; the list itself is the page state's.

import { AVATAR_EMOTIONS, type AvatarEmotion } from "../state/emotion";

export { AVATAR_EMOTIONS, type AvatarEmotion };
