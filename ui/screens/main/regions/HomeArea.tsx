import { api } from "../../../api/endpoints";
import { createHomeActions } from "../../../home/actions";
import { homeView } from "../../../home/homeView";
import type { HomeZone as HomeZoneType } from "../../../home/HomeZone";
import { lazyPart } from "../../../messaging/view/lazyPart";
import { ProfileCard } from "../../../home/ProfileCard";
import { cleanText } from "../../../messaging/composer/text";
import { imageUrl } from "../../../servers/safeUrl";
import { noticeLine } from "../../../state/notice";
import { clientStore } from "../../../state/store";

/** The home zone's pages come in their own file, the first time the zone opens. */
export const HomeZone = lazyPart<Parameters<typeof HomeZoneType>[0]>(() =>
  import("../../../home/HomeZone").then((m) => m.HomeZone),
);

/**
 * The home zone's operations of this run; DM texts are cleaned by the composer's rule.
 * The member list, message authors and friend rows all open the profile card here.
 */
export const homeActions = createHomeActions({
  api,
  store: clientStore,
  view: homeView,
  notice: noticeLine,
  clean: cleanText,
});

/** The home zone: friends, requests, blocks and direct conversations. */
export function HomeArea() {
  return <HomeZone actions={homeActions} />;
}

/** The profile card, over whichever zone is shown. */
export function UserProfileCard() {
  return <ProfileCard actions={homeActions} safeImage={imageUrl} />;
}
