export { ServerRail } from "../../../servers/ServerRail";
