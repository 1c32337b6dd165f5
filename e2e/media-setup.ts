import type { TestProject } from "vitest/node";
import { serviceMediaArgs, startMediaServer } from "./media";
import { startService } from "./service";

declare module "vitest" {
  export interface ProvidedContext {
    serviceUrl: string;
    media: { url: string; key: string; secret: string };
  }
}

/** One media server and one zelvo-server whose voice tokens point at it, for the media run. */
export default async function setup(project: TestProject) {
  const media = await startMediaServer();
  const service = await startService(serviceMediaArgs(media));
  project.provide("serviceUrl", service.url);
  project.provide("media", { url: media.url, key: media.key, secret: media.secret });
  return async () => {
    await service.stop();
    await media.stop();
  };
}
