import type { TestProject } from "vitest/node";
import { startService } from "./service";

declare module "vitest" {
  export interface ProvidedContext {
    serviceUrl: string;
  }
}

/** One zelvo-server for the whole end-to-end run. */
export default async function setup(project: TestProject) {
  const service = await startService();
  project.provide("serviceUrl", service.url);
  return () => service.stop();
}
