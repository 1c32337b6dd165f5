/**
 * Hides the access token in a realtime address before it reaches any log: everything
 * after `token=` up to the next `&` becomes `***`.
 */
export function maskToken(address: string): string {
  return address.replace(/token=[^&]*/g, "token=***");
}

/**
 * The same masking for free texts that may quote the address, such as a platform error
 * message; the token ends at white space or a quote there as well.
 */
export function maskTokenIn(text: string): string {
  return text.replace(/token=[^&\s'"]*/g, "token=***");
}
