// The stop-coin dialog.
export default {
  title: 'Stop {symbol}',
  partial: 'Partial close of the position',
  closing: 'Closing…',
  close_part: 'Close {percent}% at market',
  part_hint: 'The strategy keeps running: what closes is size, not the cycle. The stop moves onto the remainder.',
  lead_open: 'Choose what to do with the trade that is open now.',
  lead_flat: 'No trade is open, so there is nothing to close.',
  stop_only: 'Stop the strategy',
  stop_only_note: 'The coin stops waiting for an entry and goes to the archive. You can start it again from there.',
  close_continue: 'Close at market and keep trading',
  close_continue_note:
    'The position is sold at the current price, at a profit or at a loss. The strategy keeps running and opens a new cycle on the next signal.',
  close_stop: 'Close the position and stop trading',
  close_stop_note: 'The same close at market, but the strategy stops and goes to the archive. The result lands in your trades.',
  keep: 'Stop and leave the position on the exchange',
  keep_note:
    'The grid is pulled, the take and the stop stay on the exchange. The terminal no longer runs the position, so watching and closing it is up to you.',
  after_cycle: 'Stop after the cycle closes',
  after_cycle_note: 'The position runs to its own exit, with no new entries. When the cycle closes, the coin stops by itself.',
};
