// The stop dialog and the take-profit pop-over.
export default {
  stop: {
    title: 'Move the stop',
    lead: 'The stop order on the exchange moves to the new price; the rest of the position stays as it is.',
    hint: 'A long stop stays below the price, a short one above it, and both before the liquidation.',
    price: 'Stop price',
    distance: '= {price} · {pct} from the price',
    from: '{side} from {price}',
    long: 'Long',
    short: 'Short',
    now_price: 'price {price}',
    now_stop: 'stop now {price}',
    to_breakeven: 'To break-even {price}',
    to_entry: 'To the entry {price}',
    move: 'Move the stop',
    need_price: 'Enter a price.',
    beyond_liq: 'The stop is beyond the liquidation price ({liq}): the liquidation would close the position first.',
    long_above: 'A long stop must stay below the price.',
    short_below: 'A short stop must stay above the price.',
  },
  take: {
    title: 'Move the take-profit?',
    price: 'Take-profit price',
    from_avg: ' · {pct} from the average',
    to_breakeven: 'To break-even ({price})',
    reset: 'Back to settings',
    move: 'Move',
    need_price: 'Enter the take-profit price.',
    below_price:
      'A take at or below the current price would fill at once: close the position with the “Stop” button.',
    above_price:
      'A short take at or above the current price would fill at once: close the position with the “Stop” button.',
    step_down: 'One price step down',
    step_up: 'One price step up',
  },
  far_confirm: 'Really {pct}? Tap again',
};
